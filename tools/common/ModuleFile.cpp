/*
 * Reads a module's bytes under the module size limit, leaving malformed ones for the caller to
 * judge or passing them through CheckModuleImage, whose problem text then becomes the error.
 */
#include "common/ModuleFile.h"

#include "common/ToolSupport.h"
#include "player/Player.h"

std::string ShownInputName(const std::string& path)
{
    return path == "-" ? "standard input" : path;
}

bool ReadModuleFile(const std::string& path, std::vector<uint8_t>* module, std::string* error)
{
    return ReadWholeFile(path, module, error, MaxModuleFileBytes, ModuleFileTooLargeText);
}

bool ReadWellFormedModule(const std::string& path, std::vector<uint8_t>* module, std::string* error)
{
    if (!ReadModuleFile(path, module, error)) return false;
    ModuleProblem problem;
    if (CheckModuleImage(module->data(), module->size(), &problem) != 0) {
        *error = problem.text;
        // The bytes read stay in *module after a failed check.
        return false;
    }
    return true;
}
