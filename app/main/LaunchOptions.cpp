/*
 * Reads the command line into a LaunchOptions and holds the help text. parse goes through the
 * arguments once: plain switches set a field directly, and options with a value are looked up in a
 * table of functions that store it, some after a check. The first argument that cannot be read
 * leaves its message in error and ends the loop, so later arguments have no effect and the caller
 * has to look at error before using the rest.
 */
#include "app/main/LaunchOptions.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

LaunchOptions LaunchOptions::parse(const std::vector<std::string>& args) {
    LaunchOptions o;
    // The functions write into o by reference, so the table is good only inside this call. One
    // that refuses its value sets o.error and leaves the field as it was; an option given twice
    // keeps the later value.
    std::map<std::string, std::function<void(const std::string&)>> withValue = {
        {"--data-dir", [&](const std::string& v) { o.dataDir = v; }},
        {"--assets", [&](const std::string& v) { o.assetsDir = v; }},
        {"--scene", [&](const std::string& v) { o.firstScene = v; }},
        {"--screenshot", [&](const std::string& v) { o.screenshot = v; }},
        {"--script", [&](const std::string& v) { o.script = v; }},
        {"--backend", [&](const std::string& v) { o.config.backendUrl = v; }},
        {"--dashboard", [&](const std::string& v) { o.config.dashboardUrl = v; }},
        {"--update-page", [&](const std::string& v) { o.config.updatePageUrl = v; }},
        {"--privacy-document", [&](const std::string& v) { o.config.privacyDocumentUrl = v; }},
        {"--demo-bundles", [&](const std::string& v) { o.config.demoBundlesUrl = v; }},
        {"--ca-file", [&](const std::string& v) { o.config.caFile = v; }},
        {"--screen", [&](const std::string& v) {
             int w = 0, h = 0;
             char extra = 0;
             // The trailing %c catches anything after the height: "800x600" fills two values and
             // passes, while "800x600px" fills three and "800x" one, and both are refused. Width
             // and height are stored together, so testing the width for 0 is enough to tell that
             // no size was given.
             if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 64 || h < 64 || w > 16384 || h > 16384)
                 o.error = "--screen takes WIDTHxHEIGHT in pixels (64 to 16384), not \"" + v + "\"";
             else o.screenWidth = w, o.screenHeight = h;
         }},
        {"--density", [&](const std::string& v) {
             char* end = nullptr;
             double d = std::strtod(v.c_str(), &end);
             // end points at the first character strtod did not use, so "160dpi" stops at "d" and
             // is refused. The range is a negated inside test so that NaN, which lies in no range,
             // is refused too; an empty value reads as 0 and falls below 50.
             if (!end || *end || !(d >= 50.0 && d <= 1000.0)) o.error = "--density takes the dpi (50 to 1000), not \"" + v + "\"";
             else o.density = static_cast<float>(d);
         }},
        {"--insets", [&](const std::string& v) {
             float t = 0, r = 0, b = 0, l = 0;
             char extra = 0;
             // The count must be exactly 4, as the %c makes it 5 when anything follows:
             // "44,0,34,0" gives top 44 and bottom 34.
             if (std::sscanf(v.c_str(), "%f,%f,%f,%f%c", &t, &r, &b, &l, &extra) != 4 || t < 0 || r < 0 || b < 0 || l < 0)
                 o.error = "--insets takes TOP,RIGHT,BOTTOM,LEFT in pixels, not \"" + v + "\"";
             else o.insets[0] = t, o.insets[1] = r, o.insets[2] = b, o.insets[3] = l;
         }},
        {"--keyboard-height", [&](const std::string& v) {
             char* end = nullptr;
             double k = std::strtod(v.c_str(), &end);
             if (!end || *end || k < 0) o.error = "--keyboard-height takes pixels, not \"" + v + "\"";
             else o.keyboardHeight = static_cast<float>(k);
         }},
        {"--language", [&](const std::string& v) {
             // The match is exact, so "EN" and "en_GB" are refused.
             if (v != "en" && v != "nl" && v != "de" && v != "fr") o.error = "--language takes en, nl, de or fr, not \"" + v + "\"";
             else o.language = v;
         }},
        {"--text-scale", [&](const std::string& v) {
             char* end = nullptr;
             double p = std::strtod(v.c_str(), &end);
             // The bounds apply to the percentage, before the division: 150 passes and is stored
             // as 1.5.
             if (!end || *end || !(p >= 50.0 && p <= 300.0)) o.error = "--text-scale takes a percentage (50 to 300), not \"" + v + "\"";
             else o.textScale = static_cast<float>(p / 100.0);
         }},
        {"--frames", [&](const std::string& v) {
             char* end = nullptr;
             long n = std::strtol(v.c_str(), &end, 10);
             // 0 is accepted and is not the same as leaving the option out, which keeps frames
             // empty.
             if (!end || *end || n < 0) o.error = "--frames takes a whole number of frames, not \"" + v + "\"";
             else o.frames = n;
         }},
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") o.showHelp = true;
        else if (a == "--version") o.showVersion = true;
        else if (a == "--headless") o.backend = Backend::Headless;
        else if (a == "--offscreen") o.backend = Backend::Offscreen;
        else if (a == "--desktop-window") o.desktopWindow = true;
        else if (a == "--offline") o.offline = true;
        else if (a == "--gles") o.gles = true;
        else if (auto it = withValue.find(a); it != withValue.end()) {
            // Without this test args[++i] below would read past the end when the option is the
            // last argument.
            if (i + 1 >= args.size()) {
                o.error = a + " needs a value";
                break;
            }
            // Moves i onto the value, so the loop goes on behind it and does not take the value
            // for an option.
            it->second(args[++i]);
        } else {
            o.error = "unknown option \"" + a + "\"";
        }
        if (!o.error.empty()) break;
    }
    // Checked after the loop because the two options may come in either order. An earlier message
    // is kept.
    if (o.error.empty() && !o.screenshot.empty() && o.backend == Backend::Headless)
        o.error = "--screenshot needs a rendering backend: use --offscreen or a window, not --headless";
    return o;
}

std::string LaunchOptions::usage() {
    // The text repeats values that the code sets elsewhere, such as the ranges' language codes
    // above and the 60 frames of kDefaultScreenshotFrames, so they have to change together.
    return R"(Usage: partsview [options]

The PartsView app: sign in, pick a machine, study its 3D model and request prices for parts.

Backends:
  (default)               a window (SDL2 + OpenGL)
  --offscreen             render without a display (SDL's offscreen driver)
  --headless              no window and no rendering (tests)

Running:
  --frames N              run N frames, then exit 0
  --screenshot FILE       after the frames of --frames (default 60), write a PNG of the screen and exit
  --script FILE           run an automation script (see the README); exit 0 ran through,
                          1 an expectation failed, 2 a script error
  --data-dir DIR          the app's data folder (default: ~/.local/share/PartsView)
  --offline               behave as if the network were unreachable
  --screen WxH            the screen in pixels (offscreen and headless; a window's size in points)
  --density DPI           the screen's density (the UI keeps its physical size)
  --insets T,R,B,L        safe-area margins in pixels, as in portrait (a notch, a home bar)
  --desktop-window        the simulated screen is a desktop window: every scene keeps its size
  --keyboard-height PX    the on-screen keyboard a field being edited brings up (simulated)
  --gles                  draw with OpenGL ES 3.0 instead of desktop GL 3.3
  --language CODE         the texts' language for this run: en, nl, de or fr (default: the
                          choice made in Settings, else the locale: LC_ALL, LC_MESSAGES, LANG)
  --text-scale PCT        every text at PCT percent of its size (default 100)
  --scene NAME            start in another scene (development)
  --assets DIR            the scene content folder (default: the installed content,
                          ../share/partsview/assets beside the program)

Addresses (default: the build's settings):
  --backend URL           back end base address
  --dashboard URL         dashboard base address
  --update-page URL       the app's update page
  --privacy-document URL  the privacy statement document
  --demo-bundles URL      base of the demo bundle folder
  --ca-file FILE          also trust this certificate authority (the reference back end's ca.pem)

  --version               print the version
  --help                  print this text
)";
}
