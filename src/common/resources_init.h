#pragma once
// Registers the program's resources (icons, criteria pictures, help), which live in a static
// library and are not registered by themselves. Safe to call more than once.
void InitShewhartResources();
