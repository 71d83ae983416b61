// The bodies of the internal calls of the utility binding file.
#include "UtilsBindings.gen.h"

#include "Runtime/Utilities/LogAssert.h"

// The text goes to the log as it is: no decoration, no added line break.
void VornaLogWriter_WriteStringToVornaLog(ICallString text)
{
    if (text.IsNull())
        return;
    LogPrintf("%s", text.AsUTF8().c_str());
}
