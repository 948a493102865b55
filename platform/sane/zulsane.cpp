// One SANE job per run, its outcome on stdout:
//   zulsane backends                    the backends SANE's configuration names, one a line
//   zulsane list BACKEND                one line per device of that backend: name TAB vendor TAB
//                                        model TAB type, the name as SANE's dll gives it
//                                        ("BACKEND:DEVICE"), so that scan takes it
//   zulsane scan DEVICE [NAME=VALUE]...  sets the options in order, scans one frame and writes
//                                        "ZULSANE <status> <byte count>\n" and the frame as PNM
// The outcome is written and flushed before the device is cancelled and closed, which may hang
// in a backend; SIGTERM stops the reading and answers status 2 (cancelled). Status numbers are
// SANE's own.
#include <sane/sane.h>

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

volatile sig_atomic_t gStop = 0;

void onTerminate(int)
{
    gStop = 1;
}

constexpr SANE_Int kReadChunk = 64 * 1024;
// A frame whose height the device does not know ahead (a hand scanner) is read up to this.
constexpr size_t kMaxFrameBytes = 512UL * 1024 * 1024;

// Ends the process without running exit handlers: backends' threads and buffers may still be
// in use, and what a backend loses on an early end is no concern of this short run.
[[noreturn]] void finish(int lCode)
{
    std::fflush(stdout);
    _exit(lCode);
}

std::string lowered(std::string lText)
{
    const auto first = lText.find_first_not_of(" \t");
    const auto last = lText.find_last_not_of(" \t");
    lText = first == std::string::npos ? std::string() : lText.substr(first, last - first + 1);
    std::transform(lText.begin(), lText.end(), lText.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lText;
}

bool parsedNumber(const std::string &lText, double &lValue)
{
    const std::string text = lowered(lText);
    char *end = nullptr;
    lValue = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' && std::isfinite(lValue);
}

// The option's value buffer from text: "yes"/"no", "1"/"0" or "true"/"false" for a switch, a
// number for a whole or fixed-point value (every element of a vector), the text otherwise;
// false when the text is no value of its kind.
bool encodeOption(const SANE_Option_Descriptor &lOption, const std::string &lValue, std::vector<char> &lBuffer)
{
    lBuffer.assign(size_t(std::max<SANE_Int>(lOption.size, sizeof(SANE_Word))), 0);
    const size_t words = lBuffer.size() / sizeof(SANE_Word);
    auto *word = reinterpret_cast<SANE_Word *>(lBuffer.data());
    double number = 0;
    switch (lOption.type) {
    case SANE_TYPE_BOOL: {
        const std::string value = lowered(lValue);
        const bool on = value == "yes" || value == "1" || value == "true";
        if (!on && value != "no" && value != "0" && value != "false")
            return false;
        word[0] = on ? SANE_TRUE : SANE_FALSE;
        return true;
    }
    case SANE_TYPE_INT:
        if (!parsedNumber(lValue, number) || number != std::trunc(number) || std::fabs(number) > 2147483647.0)
            return false;
        std::fill(word, word + words, SANE_Word(number));
        return true;
    case SANE_TYPE_FIXED:
        if (!parsedNumber(lValue, number) || std::fabs(number) >= 32768.0)
            return false;
        std::fill(word, word + words, SANE_FIX(number));
        return true;
    case SANE_TYPE_STRING:
        if (lValue.size() >= size_t(lOption.size))
            return false;
        std::copy(lValue.begin(), lValue.end(), lBuffer.begin());
        return true;
    default:
        return false;
    }
}

// Sets the option named lName; SANE's status, SANE_STATUS_INVAL for a name the device lacks or
// a value of the wrong kind.
SANE_Status setOption(SANE_Handle lHandle, const std::string &lName, const std::string &lValue)
{
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor *option = sane_get_option_descriptor(lHandle, i);
        if (!option)
            return SANE_STATUS_INVAL;
        if (!option->name || lName != option->name)
            continue;
        std::vector<char> value;
        if (!SANE_OPTION_IS_SETTABLE(option->cap) || !encodeOption(*option, lValue, value))
            return SANE_STATUS_INVAL;
        return sane_control_option(lHandle, i, SANE_ACTION_SET_VALUE, value.data(), nullptr);
    }
}

// Reads the frame to its end or a stop; lLines, -1 when the device did not know it, becomes
// the number of whole lines read.
SANE_Status readFrame(SANE_Handle lHandle, const SANE_Parameters &lParams, std::vector<unsigned char> &lData,
                      SANE_Int &lLines)
{
    if (lParams.bytes_per_line <= 0)
        return SANE_STATUS_INVAL;
    if (lLines > 0)
        lData.reserve(size_t(lLines) * size_t(lParams.bytes_per_line));
    std::vector<unsigned char> chunk(kReadChunk);
    for (;;) {
        if (gStop)
            return SANE_STATUS_CANCELLED;
        SANE_Int length = 0;
        const SANE_Status status = sane_read(lHandle, chunk.data(), kReadChunk, &length);
        if (status == SANE_STATUS_EOF)
            break;
        if (status != SANE_STATUS_GOOD)
            return status;
        if (lData.size() + size_t(length) > kMaxFrameBytes)
            return SANE_STATUS_NO_MEM;
        lData.insert(lData.end(), chunk.begin(), chunk.begin() + length);
    }
    const SANE_Int linesRead = SANE_Int(lData.size() / size_t(lParams.bytes_per_line));
    lLines = lLines > 0 ? std::min(lLines, linesRead) : linesRead;
    return gStop ? SANE_STATUS_CANCELLED : SANE_STATUS_GOOD;
}

// The frame as PNM: line art as P4 (a set bit is black, as in SANE), grey as P5 and colour as
// P6, 16-bit samples (the machine's byte order) reduced to their high byte. Empty for a kind
// of frame this reader does not take.
std::string pnmImage(const SANE_Parameters &lParams, const std::vector<unsigned char> &lData, SANE_Int lLines)
{
    const int width = lParams.pixels_per_line;
    const bool colour = lParams.format == SANE_FRAME_RGB;
    if ((!colour && lParams.format != SANE_FRAME_GRAY) || width <= 0 || lLines <= 0)
        return std::string();
    std::string image;
    if (lParams.depth == 1 && !colour) {
        image = "P4\n" + std::to_string(width) + " " + std::to_string(lLines) + "\n";
        for (SANE_Int y = 0; y < lLines; ++y) {
            const auto row = lData.begin() + std::ptrdiff_t(y) * lParams.bytes_per_line;
            image.append(row, row + (width + 7) / 8);
        }
        return image;
    }
    if (lParams.depth != 8 && lParams.depth != 16)
        return std::string();
    const size_t rowSamples = size_t(width) * (colour ? 3 : 1);
    image = std::string(colour ? "P6\n" : "P5\n") + std::to_string(width) + " " + std::to_string(lLines) + "\n255\n";
    for (SANE_Int y = 0; y < lLines; ++y) {
        const unsigned char *row = lData.data() + std::ptrdiff_t(y) * lParams.bytes_per_line;
        if (lParams.depth == 8) {
            image.append(reinterpret_cast<const char *>(row), rowSamples);
            continue;
        }
        for (size_t i = 0; i < rowSamples; ++i) {
            uint16_t sample = 0;
            std::memcpy(&sample, row + 2 * i, sizeof sample);
            image.push_back(char(sample >> 8));
        }
    }
    return image;
}

void writeOutcome(SANE_Status lStatus, const std::string &lImage)
{
    std::printf("ZULSANE %d %zu\n", int(lStatus), lImage.size());
    std::fwrite(lImage.data(), 1, lImage.size(), stdout);
    std::fflush(stdout);
}

// The folders SANE reads its configuration from, in order: SANE_CONFIG_DIR's, and the usual
// ones when it is not set or ends with ':'.
std::vector<std::string> configFolders()
{
    const char *set = std::getenv("SANE_CONFIG_DIR");
    std::string path = set ? set : "";
    if (!set || (!path.empty() && path.back() == ':'))
        path += ".:" ZUL_SANE_CONFIG_DIR;
    std::vector<std::string> folders;
    std::stringstream parts(path);
    for (std::string folder; std::getline(parts, folder, ':');)
        if (!folder.empty())
            folders.push_back(folder);
    return folders;
}

// The backend names of a dll.conf-like file: one a line, '#' starts a comment.
void readBackends(const std::string &lFile, std::vector<std::string> &lNames)
{
    std::ifstream in(lFile);
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        std::stringstream words(line);
        std::string name;
        if (words >> name && std::find(lNames.begin(), lNames.end(), name) == lNames.end())
            lNames.push_back(name);
    }
}

// As SANE's dll finds them: the files of the first folder's dll.d, then the first dll.conf.
int listBackends()
{
    std::vector<std::string> names;
    const std::vector<std::string> folders = configFolders();
    for (const std::string &folder : folders) {
        DIR *extras = ::opendir((folder + "/dll.d").c_str());
        if (!extras)
            continue;
        std::vector<std::string> files;
        while (const dirent *entry = ::readdir(extras)) {
            const std::string file = entry->d_name;
            if (file.empty() || file[0] == '.' || file.back() == '~' || file.back() == '#')
                continue;
            files.push_back(folder + "/dll.d/" + file);
        }
        ::closedir(extras);
        std::sort(files.begin(), files.end());
        for (const std::string &file : files)
            readBackends(file, names);
        break;
    }
    for (const std::string &folder : folders) {
        if (std::ifstream(folder + "/dll.conf")) {
            readBackends(folder + "/dll.conf", names);
            break;
        }
    }
    for (const std::string &name : names)
        std::printf("%s\n", name.c_str());
    return 0;
}

// The backend's library where SANE's dll looks: LD_LIBRARY_PATH's folders, then the backends'
// folder beside SANE's own library. Null when none loads.
void *loadBackend(const std::string &lName)
{
    std::vector<std::string> folders;
    std::stringstream path(std::getenv("LD_LIBRARY_PATH") ? std::getenv("LD_LIBRARY_PATH") : "");
    for (std::string folder; std::getline(path, folder, ':');)
        if (!folder.empty())
            folders.push_back(folder);
    Dl_info sane{};
    if (::dladdr(reinterpret_cast<void *>(&sane_init), &sane) && sane.dli_fname) {
        const std::string library = sane.dli_fname;
        folders.push_back(library.substr(0, library.rfind('/')) + "/sane");
    }
    for (const std::string &folder : folders) {
        const std::string file = folder + "/libsane-" + lName + ".so.1";
        if (::access(file.c_str(), R_OK) != 0)
            continue;
        if (void *handle = ::dlopen(file.c_str(), RTLD_LAZY))
            return handle;
    }
    return nullptr;
}

// One backend's devices, asked of the backend itself: a backend that hangs holds only this run.
int listDevices(const std::string &lBackend)
{
    using TInit = SANE_Status (*)(SANE_Int *, SANE_Auth_Callback);
    using TGetDevices = SANE_Status (*)(const SANE_Device ***, SANE_Bool);
    void *backend = loadBackend(lBackend);
    if (!backend)
        return 1;
    const auto init = reinterpret_cast<TInit>(::dlsym(backend, ("sane_" + lBackend + "_init").c_str()));
    const auto getDevices =
        reinterpret_cast<TGetDevices>(::dlsym(backend, ("sane_" + lBackend + "_get_devices").c_str()));
    SANE_Int version = 0;
    if (!init || !getDevices || init(&version, nullptr) != SANE_STATUS_GOOD)
        return 1;
    const SANE_Device **list = nullptr;
    if (getDevices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
        return 1;
    for (const SANE_Device **device = list; *device; ++device)
        std::printf("%s:%s\t%s\t%s\t%s\n", lBackend.c_str(), (*device)->name, (*device)->vendor, (*device)->model,
                    (*device)->type);
    return 0;
}

// Sets lOptions ("NAME=VALUE") in order, then scans one frame into lImage.
SANE_Status scanFrame(SANE_Handle lHandle, char **lOptions, int lCount, std::string &lImage)
{
    SANE_Status status = SANE_STATUS_GOOD;
    for (int i = 0; i < lCount && status == SANE_STATUS_GOOD; ++i) {
        const std::string option = lOptions[i];
        const auto equals = option.find('=');
        status = equals == std::string::npos ? SANE_STATUS_INVAL
                                             : setOption(lHandle, option.substr(0, equals), option.substr(equals + 1));
    }
    if (status == SANE_STATUS_GOOD)
        status = gStop ? SANE_STATUS_CANCELLED : sane_start(lHandle);
    SANE_Parameters params{};
    if (status == SANE_STATUS_GOOD)
        status = sane_get_parameters(lHandle, &params);
    if (status == SANE_STATUS_GOOD && params.format != SANE_FRAME_GRAY && params.format != SANE_FRAME_RGB)
        status = SANE_STATUS_UNSUPPORTED;
    std::vector<unsigned char> data;
    SANE_Int lines = params.lines;
    if (status == SANE_STATUS_GOOD)
        status = readFrame(lHandle, params, data, lines);
    if (status == SANE_STATUS_GOOD)
        lImage = pnmImage(params, data, lines);
    if (status == SANE_STATUS_GOOD && lImage.empty())
        status = SANE_STATUS_UNSUPPORTED;
    return status;
}

int scan(const char *lDevice, char **lOptions, int lCount)
{
    SANE_Handle handle = nullptr;
    SANE_Status status = sane_open(lDevice, &handle);
    std::string image;
    if (status == SANE_STATUS_GOOD)
        status = scanFrame(handle, lOptions, lCount, image);
    if (status != SANE_STATUS_GOOD)
        image.clear();
    writeOutcome(status, image);
    if (handle) {
        sane_cancel(handle);
        sane_close(handle);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    struct sigaction action = {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);

    const std::string job = argc > 1 ? argv[1] : "";
    if (job == "backends" && argc == 2)
        finish(listBackends());
    if (job == "list" && argc == 3)
        finish(listDevices(argv[2]));
    if (job != "scan" || argc < 3) {
        std::fprintf(stderr, "usage: zulsane backends | zulsane list BACKEND | zulsane scan DEVICE [NAME=VALUE]...\n");
        return 2;
    }
    SANE_Int version = 0;
    if (sane_init(&version, nullptr) != SANE_STATUS_GOOD) {
        writeOutcome(SANE_STATUS_UNSUPPORTED, std::string());
        finish(1);
    }
    const int code = scan(argv[2], argv + 3, argc - 3);
    std::fflush(stdout);
    sane_exit();
    finish(code);
}
