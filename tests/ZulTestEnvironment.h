// Environment variables a test changes for its length: the named ones are saved when the
// guard is made and put back (or unset again) when it ends, however the test ends.
#pragma once

#include <QByteArray>

#include <initializer_list>
#include <vector>

class ZulSavedEnvironment
{
public:
    explicit ZulSavedEnvironment(std::initializer_list<const char *> lNames)
    {
        for (const char *name : lNames)
            fSaved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
    }
    ~ZulSavedEnvironment()
    {
        for (const Saved &saved : fSaved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }
    ZulSavedEnvironment(const ZulSavedEnvironment &) = delete;
    ZulSavedEnvironment &operator=(const ZulSavedEnvironment &) = delete;

private:
    struct Saved
    {
        const char *name;
        QByteArray value;
        bool set;
    };
    std::vector<Saved> fSaved;
};
