// The application services that widgets use: skin property files and images, the trigger, the clipboard text and
// the chain of class factories that turns class names into objects.
#pragma once

#include <vector>

class ClassFactory;
class ImageResource;
class Object;
class Properties;
class Request;
class String;
class Trigger;
class UtilContext;

class AppContext {
public:
    AppContext();
    // The factories are not owned.
    virtual ~AppContext();
    // Only OID_APPCONTEXT.
    virtual bool instanceof(int classId) const;

    // The table of the property file name (".prop" added; with withVariant the variant before it). With cache the
    // context keeps it and answers it again; null when the file cannot be read. A table the context keeps may be
    // answered without cache too, so callers give every table back with releaseProperties and never delete it.
    virtual Properties* loadProperties(const String& name, bool withVariant, bool cache) = 0;
    // Gives back a table of loadProperties: the context frees it unless it keeps it.
    virtual void releaseProperties(Properties* properties) = 0;
    // The image strip of name (suffix, or the default one, added). Without request: loaded now, one use taken.
    // With request: null is answered and the request completes with the image later.
    virtual ImageResource* getImage(const String& name, const String* suffix, bool withVariant, int reserved,
                                    int cells, Request* request) = 0;
    // Gives back one use of the image.
    virtual void releaseImage(ImageResource* image) = 0;
    // Stores newText when given; answers a copy of the stored text.
    virtual String clipboardText(const String* newText) = 0;
    // The start parameter under key, else defaultValue.
    virtual const String* getParameter(const String& key, const String* defaultValue) = 0;
    // The start parameter under key read as a decimal number the way every number setting is read: blanks, a sign,
    // then the leading digits ("2000000kB" reads 2000000; beyond an int it saturates). fallback when it is missing;
    // a value without digits is logged with the fallback it keeps.
    int getIntParameter(const String& key, int fallback);
    // The application's periodic trigger.
    virtual Trigger* getTrigger() = 0;
    // Asks the registered factories in registration order; the first object made, or null.
    virtual Object* createInstance(const String& className);

    // on: appends factory (twice registered, asked twice); off: removes its last occurrence.
    void registerFactory(ClassFactory* factory, bool on);
    // The utility context whose lock guards the factory list.
    static UtilContext* getUtilContext();

    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

protected:
    // In registration order; not owned.
    std::vector<ClassFactory*> factories;
};
