#include "shell/MainApplication.h"

#include "platform/Application.h"

int ProgramMain(int argc, char** argv)
{
    platform::Application app(argc, argv);
    return 0;
}
