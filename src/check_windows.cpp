// Run by the build: builds each of the program's windows once, as the
// program would, and fails with the line the program would print when one
// of them does not fit its description. The build lists the windows in
// windows.inc.
#include "windows.inc"

#include <cstdio>
#include <exception>
#include <forms/Application.h>

namespace {

template <class Form>
bool Builds(const forms::TApplication& Application)
{
    try {
        delete forms::Create<Form>(nullptr);
        return true;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", Application.Title().c_str(), failure.what());
        return false;
    }
}

template <class... Forms>
bool AllBuild(const forms::TApplication& Application)
{
    return (Builds<Forms>(Application) & ...);
}

} // namespace

int main()
{
    forms::TApplication Application("handoff");
    Application.Initialize();
    return AllBuild<HANDOFF_WINDOW_CLASSES>(Application) ? 0 : 1;
}
