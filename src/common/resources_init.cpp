#include "common/resources_init.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(shewhart);
}

void InitShewhartResources()
{
    static const bool done = [] {
        initResources();
        return true;
    }();
    Q_UNUSED(done);
}
