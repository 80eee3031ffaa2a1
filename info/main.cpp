#include "d88/d88_reader.h"
#include "info/d88info_command.h"

namespace {

// Lives for the whole process; its destruction at exit closes the image.
D88Reader reader;

}  // namespace

int main(int argc, char** argv) { return RunD88Info(reader, argc, argv); }
