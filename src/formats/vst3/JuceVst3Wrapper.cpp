// JUCE's VST3 wrapper, compiled here instead of by JUCE's module so that its
// factory function is renamed and not marked for export: the module's entry
// is ours (Vst3Entry.cpp), which hands out JUCE's factory behind a guard.
//
// The SDK's platform header is read first, so that its export marker can be
// emptied before the wrapper uses it. On Windows a marked function is
// exported whatever the linker is told; elsewhere the version script keeps
// the renamed function out of the exports as well.
#include <pluginterfaces/base/fplatform.h>

#undef SMTG_EXPORT_SYMBOL
#define SMTG_EXPORT_SYMBOL
#define GetPluginFactory juceVst3GetPluginFactory

#include <juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp>
