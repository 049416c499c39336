/*
 * Passes the arguments on and returns runFromCommandLine's result as exit code.
 */
#include "commandline.h"

int main(int argc, char** argv)
{
    return qm::runFromCommandLine(argc, argv);
}
