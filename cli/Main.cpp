// ardeno-cli: the command-line companion of the player, over the same
// decoding core: inspect recordings, extract frames and metadata, search
// for motion.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "platform/Utf16.h"

#ifdef _WIN32
// shellapi.h needs windows.h before it.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on
#endif

namespace {

// Printed only when --help or -h is the first word.
const char kUsage[] =
    "usage: ardeno-cli COMMAND ...\n"
    "  info FILE [--json]                         header values of a recording\n"
    "  meta FILE --csv                            per-frame metadata as CSV\n"
    "  frame FILE N OUT.bmp|OUT.jpg [--bw]        frame N decoded, or its recorded bytes\n"
    "  motion FILE [--threshold T] [--from N] [--backward]\n"
    "                                             next frame with motion\n"
    "  repair FILE OUT                            copy of an interrupted recording with its index rebuilt\n"
    "streams (.m4v, .tkm):\n"
    "  info FILE [--json]                         size, pictures, key pictures, elapsed time, sound\n"
    "  frame FILE N OUT.bmp [--deblock 0|1|2] [--bw]\n"
    "                                             picture N as a bitmap\n"
    "  yuv FILE OUT [--frames K]                  decoded pictures as raw I420 planes\n"
    "  seek FILE POSITION [--unit U] [--backward] the key picture a seek finds\n";

// The program name is dropped, so the command is element 0.
std::vector<std::string> Arguments(int argc, char** argv) {
    std::vector<std::string> args;
#ifdef _WIN32
    // The console's code page cannot carry every path: take the UTF-16
    // command line and keep UTF-8 inside.
    (void)argc;
    (void)argv;
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    bool valid = true;
    // Index 0 is the program name, skipped as in the argv loop.
    for (int i = 1; wide && i < count; ++i) {
        std::string utf8;
        // Every argument is converted even after a failure; the error waits until the array has
        // been freed.
        valid = ardeno::Utf16ToUtf8(wide[i], utf8) && valid;
        args.push_back(utf8);
    }
    LocalFree(wide);
    // A lone surrogate has no UTF-8 form: the text would name another file.
    if (!valid) throw ardeno::cli::CliError("an argument is not valid Unicode");
#else
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
#endif
    return args;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace ardeno::cli;
    try {
        std::vector<std::string> args = Arguments(argc, argv);
        if (args.empty()) throw CliError("no command (try --help)");
        // Checked before CliArgs, which would take --help as an option no command claims.
        if (args[0] == "--help" || args[0] == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // The command word stays in the list, so the recording path is positional 1 for every
        // command.
        CliArgs parsed(args);
        const std::string command = args[0];
        // Chosen by extension alone; with no path the command goes the AVI way and reports what is
        // missing there, while yuv and seek fail as stream-only.
        const bool stream = parsed.PositionalCount() > 1 && IsStreamPath(parsed.Positional(1, "path"));
        int status;
        if (command == "info") {
            status = stream ? StreamInfo(parsed, stdout) : AviInfo(parsed, stdout);
        } else if (command == "frame") {
            status = stream ? StreamFrame(parsed, stdout) : AviFrame(parsed, stdout);
        } else if (command == "yuv" && stream) {
            status = StreamYuv(parsed, stdout);
        } else if (command == "seek" && stream) {
            status = StreamSeek(parsed, stdout);
        } else if (stream && (command == "meta" || command == "motion" || command == "repair")) {
            throw CliError(command + " works on AVI recordings only");
        } else if (command == "yuv" || command == "seek") {
            throw CliError(command + " works on .m4v and .tkm recordings only");
        } else if (command == "meta") {
            status = AviMeta(parsed, stdout);
        } else if (command == "motion") {
            status = AviMotion(parsed, stdout);
        } else if (command == "repair") {
            status = AviRepair(parsed, stdout);
        } else {
            throw CliError("unknown command " + command + " (try --help)");
        }
        std::fflush(stdout);
        return status;
    } catch (const CliError& e) {
        std::fprintf(stderr, "ardeno-cli: %s\n", e.what());
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, from which bad_alloc derives, to get its own message;
        // every caught failure prints one line and ends with status 1.
        std::fprintf(stderr, "ardeno-cli: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ardeno-cli: %s\n", e.what());
    }
    return 1;
}
