// A test fixture that runs the built fctool (FCTOOL_PATH) in a temporary
// folder of its own: files written into the folder, the program's exit code,
// standard output and standard error collected, the folder's listing.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fctooltest {

struct Result {
    int code;
    std::string out, err;
};

class FctoolRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "fctool-test-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(&pattern[0]));
        dir = pattern;
    }

    void TearDown() override { std::system(("rm -rf '" + dir + "'").c_str()); }

    // Writes `bytes` to `name` in the folder and returns its path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }

    static std::vector<uint8_t> Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    }

    static std::string Slurp(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // The names in the folder, without the files Run keeps its output in.
    std::set<std::string> Files() const
    {
        std::set<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != ".." && n != ".stdout" && n != ".stderr") names.insert(n);
            }
            closedir(d);
        }
        return names;
    }

    // Runs a shell line in which FCTOOL stands for the program; stdout and
    // stderr are collected unless the line sends them elsewhere.
    Result Shell(std::string line)
    {
        for (size_t at; (at = line.find("FCTOOL")) != std::string::npos;) {
            line.replace(at, 6, FCTOOL_PATH);
        }
        return Collect([&](const std::string& out, const std::string& err) {
            return "bash -c '( " + line + " ) >" + out + " 2>" + err + "'";
        });
    }

    // Runs fctool with `arguments` (words for sh), standard input from `input`.
    Result Run(const std::string& arguments, const std::string& input = "/dev/null")
    {
        return Collect([&](const std::string& out, const std::string& err) {
            return std::string(FCTOOL_PATH) + " " + arguments + " >" + out + " 2>" + err + " <" +
                   input;
        });
    }

    std::string dir;

private:
    // Runs the command that `make(out, err)` gives, which sends standard
    // output to `out` and standard error to `err`, and collects both.
    template <typename MakeCommand>
    Result Collect(const MakeCommand& make)
    {
        const std::string out = dir + "/.stdout", err = dir + "/.stderr";
        const int status = std::system(make(out, err).c_str());
        Result r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
        std::remove(out.c_str());
        std::remove(err.c_str());
        return r;
    }
};

}  // namespace fctooltest
