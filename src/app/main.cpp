// The process: constructs the program's application object and runs it.
#include "afx/AfxWinApp.h"
#include "shell/QuorvelApp.h"

namespace {
CQuorvelApp theApp;
}

int main(int argc, char* argv[])
{
    return AfxWinMain(argc, argv);
}
