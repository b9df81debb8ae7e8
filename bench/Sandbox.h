// What the window's setup takes from the "Independent sandbox" panel; its handlers are members
// of the window and live in Sandbox.cpp.
#pragma once

#include <QString>

/// Tool tip of the constructor field Edit2.
QString constructorHint();

/// Tool tip of the group box.
QString sandboxHint();
