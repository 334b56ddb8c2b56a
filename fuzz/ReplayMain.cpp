// The entry point a fuzz target gets in a build without libFuzzer: runs
// LLVMFuzzerTestOneInput once on every file named, and on every file in
// every folder named (in name order), as `TARGET -runs=0 FOLDER...` does
// under libFuzzer. A fault stops the target itself (it aborts); a path that
// cannot be read, or no file at all, is an error too, so that a replay of a
// missing corpus does not pass.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool IsFolder(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Collect(const std::string& path, std::vector<std::string>& files)
{
    if (!IsFolder(path)) {
        files.push_back(path);
        return true;
    }
    DIR* dir = opendir(path.c_str());
    if (!dir) {
        std::fprintf(stderr, "replay: %s: cannot open the folder\n", path.c_str());
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(path + "/" + name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (!IsFolder(name)) files.push_back(name);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (!Collect(argv[i], files)) return 1;
    }
    if (files.empty()) {
        std::fprintf(stderr, "replay: no input files (usage: %s FILE-OR-FOLDER...)\n",
                     argc > 0 ? argv[0] : "replay");
        return 1;
    }
    for (const std::string& file : files) {
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "replay: %s: cannot read the file\n", file.c_str());
            return 1;
        }
        const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        if (in.bad()) {
            std::fprintf(stderr, "replay: %s: read error\n", file.c_str());
            return 1;
        }
        LLVMFuzzerTestOneInput(data.data(), data.size());
    }
    std::printf("replay: %zu inputs, none failed\n", files.size());
    return 0;
}
