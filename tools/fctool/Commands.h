// The subcommands of fctool. Each gets the arguments after "fctool", so
// argv[0] is the subcommand's own name, and returns the process exit code:
// 0 on success, 2 for a bad file or bad arguments.
#pragma once

int FctoolInfo(int argc, char** argv);
int FctoolRender(int argc, char** argv);
int FctoolPlay(int argc, char** argv);
int FctoolAsm(int argc, char** argv);
int FctoolDis(int argc, char** argv);
int FctoolGif(int argc, char** argv);
