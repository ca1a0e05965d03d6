// The application services that widgets use, and the chain of class factories.
#include "mwt/AppContext.h"

#include <cstddef>

#include "mbase/GlobalContext.h"
#include "mbase/Integer.h"
#include "mbase/Log.h"
#include "mbase/String.h"
#include "mutil/UtilContext.h"
#include "mwt/ClassFactory.h"
#include "mwt/MwtClassIds.h"
#include "platform/text/CharClass.h"

// Reads number settings and turns class names into objects through a chain of registered
// factories. Registration and creation both hold the utility context's lock, so a factory cannot
// leave the list while another thread is asking it. The utility context must therefore exist
// before either is called.
AppContext::AppContext() = default;

AppContext::~AppContext() = default;

bool AppContext::instanceof(int classId) const { return classId == OID_APPCONTEXT; }

UtilContext* AppContext::getUtilContext() { return UtilContext::getInstance(); }

int AppContext::getIntParameter(const String& key, int fallback)
{
    const String* value = getParameter(key, nullptr);
    if (!value)
        return fallback;
    int i = 0;
    // This scan only checks that a digit follows the blanks and one optional sign, and parseInt
    // then gets the whole string. A value of "-x" stops at the x and keeps the fallback.
    while (i < value->length() && plat::isSpace(value->charAt(i)))
        i++;
    if (i < value->length() && (value->charAt(i) == u'+' || value->charAt(i) == u'-'))
        i++;
    if (i < value->length() && value->charAt(i) >= u'0' && value->charAt(i) <= u'9')
        return Integer::parseInt(*value, 10);
    Log::getLog()->log(String(u"Setting ") + key + u": cannot read \"" + *value + u"\", keeping " + fallback, 4);
    return fallback;
}

void AppContext::registerFactory(ClassFactory* factory, bool on)
{
    Mutex& lock = getUtilContext()->utilLock;
    lock.lock();
    if (on) {
        factories.push_back(factory);
    } else {
        // The unsigned index is tested before it drops, so the body sees size - 1 down to 0 and an
        // empty list is skipped.
        for (std::size_t i = factories.size(); i-- > 0;) {
            if (factories[i] != factory)
                continue;
            factories.erase(factories.begin() + static_cast<long>(i));
            break;
        }
    }
    lock.unlock();
}

Object* AppContext::createInstance(const String& className)
{
    // The lock stays held while constructors run, so it must let the same thread in again when one
    // registers a factory.
    Mutex& lock = getUtilContext()->utilLock;
    lock.lock();
    Object* made = nullptr;
    // The count is read each time: a constructor may register a factory on this thread.
    for (std::size_t i = 0; i < factories.size() && !made; ++i)
        made = factories[i]->createInstance(className);
    lock.unlock();
    return made;
}
