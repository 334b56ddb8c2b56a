// The intro on Linux: the shell's entry sequence over the SDL layer, with the
// command line a desktop program has.
#include <cstdio>
#include <string>
#include <vector>

#include <SDL.h>

#include "common/Cli.h"
#include "common/ModuleFile.h"
#if ORNAVEL_WINDOW_ICON
#include "icons/WindowIcon.h"
#endif
#include "platform/sdl/SdlPlatform.h"
#include "shell/Shell.h"

namespace {

enum : int { HelpColumn = 20 };

const char* const Description =
    "A small audio-visual intro: a starfield, a bobbing logo, three blobs and a\n"
    "sine scroller in a 240 x 320 window, over Future Composer music played by\n"
    "its own replayer.";

const char* const Footer =
    "Keys: Escape ends the intro; F11 or Alt+Enter switches between the window\n"
    "and full screen, where the frame is drawn at the largest whole scale that\n"
    "fits, centred on black.\n"
    "\n"
    "Exit status:\n"
    "  0  ended by Escape or by closing the window\n"
    "  1  the window could not be made\n"
    "  2  bad arguments or a module that is refused (told before any window opens)\n"
    "\n"
    "The menu entry opens Future Composer modules (audio/x-future-composer) from a\n"
    "file manager as 'ornavel FILE'.";

// The program's one intro. Static: the window and the sound output keep
// pointers into it for as long as the process runs.
Intro intro;

// "1" to "8" (leading zeros allowed); anything else is refused.
bool ReadScale(const std::string& text, int* scale)
{
    uint64_t value = 0;
    if (!ParseWholeNumber(text, 3, &value) || value < 1 || value > SdlMaxScale) return false;
    *scale = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    ToolCommandLine cli("ornavel", "", Description);
    CLI::App& app = cli.App();
    app.footer(Footer);
    app.get_formatter()->column_width(HelpColumn);
    std::string modulePath;
    std::string scaleText;
    bool fullScreen = false;
    app.add_option("--scale", scaleText,
                   "Draw every pixel as an N x N block in a window N\n"
                   "times as large: 1 to 8 (default 1, a 240 x 320\n"
                   "window)")
        ->type_name("N");
    app.add_flag("--fullscreen", fullScreen, "Start in full screen");
    app.add_option("--module", modulePath,
                   "Play this Future Composer 1.3 or 1.4 module (at\n"
                   "most 1449204 bytes; '-' reads standard input) in\n"
                   "place of the built-in music")
        ->type_name("FILE");
    // The file a file manager opens the program with (Exec=ornavel %f).
    std::string filePath;
    app.add_option("FILE", filePath,
                   "The same as --module FILE, but a refused module\n"
                   "is also told in a message box")
        ->type_name("FILE");
    int parsed = cli.Parse(argc, argv);
    if (parsed >= 0) return parsed;
    if (!filePath.empty() && !modulePath.empty())
        return cli.Fail("", "give the module as FILE or with --module, not both");

    int scale = 1;
    if (!scaleText.empty() && !ReadScale(scaleText, &scale))
        return cli.Fail("", "--scale: '" + scaleText + "' is not a whole number from 1 to " +
                                std::to_string(int(SdlMaxScale)));

    std::vector<uint8_t> module;
    if (!filePath.empty()) {
        std::string why;
        if (!ReadWellFormedModule(filePath, &module, &why)) {
            // Opened from a file manager there is no terminal to read stderr.
            const std::string text = ShownInputName(filePath) + ": " + why;
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Ornavel", text.c_str(), nullptr);
            return cli.Fail(ShownInputName(filePath), why);
        }
        SetIntroModule(&intro, module.data(), module.size());
    } else if (!modulePath.empty()) {
        std::string why;
        if (!ReadWellFormedModule(modulePath, &module, &why))
            return cli.Fail(ShownInputName(modulePath), why);
        SetIntroModule(&intro, module.data(), module.size());
    }

    // The window belongs to the desktop entry io.github.ornavel.ornavel.desktop.
    SdlSetAppId("io.github.ornavel.ornavel");
#if ORNAVEL_WINDOW_ICON
    SdlSetWindowIcon(WindowIconRgba, WindowIconSize, WindowIconSize);
#endif
    SdlSetScale(scale);
    SdlSetStartFullScreen(fullScreen);
    int exitCode = IntroMain(&intro, nullptr);
    if (const char* why = SdlWindowError())
        std::fprintf(stderr, "ornavel: cannot open the window: %s\n", why);
    SdlShutdown();
    return exitCode;
}
