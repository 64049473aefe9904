// libFuzzer target: the save file reader over arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/save/SaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SaveRecordData record;
    // The fill makes a field that the parser left unwritten differ from the expected bytes below.
    std::memset(&record, 0xAB, sizeof record);
    SaveParse result = ParseSaveRecord(data, size, &record);
    const SaveRecordData defaults = DefaultSaveRecord();
    // The signature bytes that are there: all 10, or fewer in a short file.
    const size_t compared = size < sizeof kSaveSignature ? size : sizeof kSaveSignature;
    // An empty input counts as matching, so it must come back as Short, and memcmp is not called
    // on its data.
    const bool signatureMatches = compared == 0 || std::memcmp(data, kSaveSignature, compared) == 0;
    switch (result) {
        case SaveParse::Ok:
            // The size test comes first so that the record compare stays inside data; bytes after
            // the record are accepted.
            if (size < kSaveRecordSize || std::memcmp(data, kSaveSignature, sizeof kSaveSignature) != 0 ||
                std::memcmp(&record, data, kSaveRecordSize) != 0)
                std::abort();
            break;
        case SaveParse::Short:
            if (size >= kSaveRecordSize || !signatureMatches || std::memcmp(&record, &defaults, sizeof record) != 0)
                std::abort();
            break;
        case SaveParse::BadSignature:
            // A wrong byte outranks a short length: three bytes with one wrong must give
            // BadSignature, three right ones Short.
            if (signatureMatches || std::memcmp(&record, &defaults, sizeof record) != 0) std::abort();
            break;
    }
    return 0;
}
