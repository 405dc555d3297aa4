#include "sessions/SessionEditor.h"

#include "shell/PlaceholderEditor.h"
#include "shell/TavFactory.h"
#include "store/TavSession.h"

void RegisterSessionEditor()
{
    RegisterTavEditor(TTavSession::ClassInfo(), [] { return new TPlaceholderEditor; });
}
