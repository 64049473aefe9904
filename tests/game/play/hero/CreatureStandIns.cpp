// Stand-in for the contact pass, for these tests only, while that pass is not
// yet built. It records that it ran so the tests can check the order of a
// logic tick; the creature, projectile and snow passes are the real ones.
#include "PlayTestSupport.h"

#include "game/play/PlayCalls.h"

uint32_t KillCounts[4] = {};

std::vector<std::string>& PassLog() {
    static std::vector<std::string> log;
    return log;
}

void UpdateContacts() { PassLog().push_back("UpdateContacts"); }
