#pragma once
// Whether COM is up on the calling thread by the thread's own doing, for tests that check that
// something was let go before its thread shut COM down.

#include <objbase.h>

namespace TestSupport {

// True while the calling thread is in a single-threaded apartment of its own making (not the
// process's implicit multithreaded one, which any thread joins once another has made it).
inline bool ThreadHasItsApartment() {
    APTTYPE type = APTTYPE_CURRENT;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
}

} // namespace TestSupport
