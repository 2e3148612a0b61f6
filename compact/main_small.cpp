// The compact panel program.

#include "compact/fMainSmall.h"
#include "panel/ProgramEntry.h"

int main(int argc, char** argv)
{
    return ProgramEntry<TfmMainSmall>(argc, argv, "TfmMainSmall", "Quillory Gadget Small");
}
