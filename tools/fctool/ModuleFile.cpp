/*
 * Reads the whole file under a size limit, then checks its structure; each step reports its own
 * reason, and only bytes that passed both give the caller true.
 */
#include "fctool/ModuleFile.h"

#include "common/Cli.h"
#include "common/FileLimits.h"
#include "common/ToolSupport.h"
#include "player/Player.h"

bool ReadWellFormedModule(const ToolCommandLine& commandLine, const std::string& path,
                          std::vector<uint8_t>* module)
{
    std::string why;
    if (!ReadWholeFile(path, module, &why, MaxModuleFileSize, ModuleFileTooLarge)) {
        commandLine.Fail(path, why);
        return false;
    }
    ModuleProblem problem;
    if (CheckModuleImage(module->data(), module->size(), &problem) != 0) {
        commandLine.Fail(path, problem.text);
        return false;
    }
    return true;
}
