#include "bridge/SettingsObject.h"

#include "bridge/StateDocumentShape.h"
#include "bridge/VarDocumentSink.h"

juce::var makeSettingsObject (const AppSettings& s, bool darkTheme)
{
    return VarDocumentSink::make ([&] (VarDocumentSink& sink) { state_document_shape::writeSettings (sink, s, darkTheme); });
}
