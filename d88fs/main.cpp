#include "d88fs/d88fs_command.h"

int main(int argc, char** argv) { return RunD88Fs(argc, argv, Io{}); }
