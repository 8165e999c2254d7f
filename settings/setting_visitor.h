#pragma once

// Receives one setting as (name, text, context). Both strings are valid only
// during the call; context is passed through unchanged.
using SettingVisitor = void (*)(const char* name, const char* text, void* context);
