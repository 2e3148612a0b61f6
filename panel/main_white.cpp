// The white-skinned panel program.

#include "panel/ProgramEntry.h"
#include "panel/fMainWhite.h"

int main(int argc, char** argv)
{
    // Same entry as the black program, with the white window class in its place.
    return ProgramEntry<TfmMainWhite>(argc, argv, "TfmMainWhite", "Quillory Gadget White");
}
