// The black-skinned panel program.

#include "panel/ProgramEntry.h"

int main(int argc, char** argv)
{
    return ProgramEntry<TfmMainBlack>(argc, argv, "TfmMainBlack", "Quillory Gadget Black");
}
