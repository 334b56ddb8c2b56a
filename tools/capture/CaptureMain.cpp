/*
 * Passes the capture's exit code through EndWithStandardOutput, whose result ends the program.
 */
#include "capture/Capture.h"
#include "common/ToolSupport.h"

int main(int argc, char** argv)
{
    return EndWithStandardOutput("ornavel-capture", CaptureMain(argc, argv));
}
