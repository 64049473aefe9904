/*
 * Backs the logging fakes with one log and one table of results. The renderer's create and destroy
 * operations pass through two shared templates, which write the log line first and then make or
 * delete the sub-object in its slot. The query methods read that log back by the text of its
 * lines.
 */
#include "LoggingBackEnd.h"

// Built on the first call, so even a fake constructed during static initialisation finds it ready.
FakeBackEndState& state() {
    static FakeBackEndState s;
    return s;
}

std::vector<std::string> FakeBackEndState::CallsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
    return out;
}

std::vector<std::string> FakeBackEndState::Names() const {
    std::vector<std::string> out;
    // A line without a parenthesis is kept whole, since find then gives npos.
    for (const std::string& c : calls) out.push_back(c.substr(0, c.find('(')));
    return out;
}

bool FakeBackEndState::Called(const std::string& op) const {
    for (const std::string& c : calls)
        if (c.compare(0, op.size() + 1, op + "(") == 0) return true;
    return false;
}

namespace {

// A make operation: the sub-object is made and kept only on success.
template <class Fake, class Base>
int Make(const char* op, Base*& slot) {
    state().Record(std::string(op) + "()");
    const int result = static_cast<int>(state().Result(op, 1));
    // A repeated create reports success but keeps the object already in the slot; a result other
    // than 1 makes nothing.
    if (result == 1 && !slot) slot = new Fake();
    return result;
}

template <class Base>
void Destroy(const char* op, Base*& slot) {
    state().Record(std::string(op) + "()");
    delete slot;
    // Nulling the slot lets a later create make a fresh object and a second destroy delete
    // nothing.
    slot = nullptr;
}

}  // namespace

int LoggingRenderer::CreateDrawer() {
    return Make<LoggingDrawer>("Renderer::CreateDrawer", DrawerObject);
}
void LoggingRenderer::DestroyDrawer() {
    Destroy("Renderer::DestroyDrawer", DrawerObject);
}
int LoggingRenderer::CreateScene() {
    return Make<LoggingScene>("Renderer::CreateScene", SceneObject);
}
void LoggingRenderer::DestroyScene() {
    Destroy("Renderer::DestroyScene", SceneObject);
}
int LoggingRenderer::CreateFontSet() {
    return Make<LoggingFontSet>("Renderer::CreateFontSet", FontSetObject);
}
void LoggingRenderer::DestroyFontSet() {
    Destroy("Renderer::DestroyFontSet", FontSetObject);
}
int LoggingRenderer::CreateInput() {
    return Make<LoggingInput>("Renderer::CreateInput", InputObject);
}
void LoggingRenderer::DestroyInput() {
    Destroy("Renderer::DestroyInput", InputObject);
}

// Text is recorded with the colour it is drawn in.
bool LoggingFontSet::DrawTextBox(int x, int y, int w, int h, const char* text, int slot) {
    std::ostringstream call;
    call << "FontSet::DrawTextBox(" << x << ", " << y << ", " << w << ", " << h << ", " << Arg(text) << ", " << slot
         << ", colour " << std::hex << Color << ")";
    state().Record(call.str());
    return state().Result("FontSet::DrawTextBox", 1) != 0;
}
