// Every descriptor the process may still open, taken until freed: the soft limit on open files
// is lowered to just above the highest descriptor in use, so the number to take stays small.
#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace zultest {

class DescriptorExhaustion
{
public:
    DescriptorExhaustion()
    {
        ::getrlimit(RLIMIT_NOFILE, &fSaved);
        int highest = 0;
        for (const QString &name : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System))
            highest = std::max(highest, name.toInt());
        rlimit lowered = fSaved;
        lowered.rlim_cur = std::min<rlim_t>(fSaved.rlim_max, rlim_t(highest) + 16);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
            fTaken.push_back(fd);
    }
    ~DescriptorExhaustion() { free(); }
    DescriptorExhaustion(const DescriptorExhaustion &) = delete;
    DescriptorExhaustion &operator=(const DescriptorExhaustion &) = delete;
    // Gives the descriptors back and restores the limit.
    void free()
    {
        for (const int fd : fTaken)
            ::close(fd);
        fTaken.clear();
        ::setrlimit(RLIMIT_NOFILE, &fSaved);
    }

private:
    rlimit fSaved = {};
    std::vector<int> fTaken;
};

} // namespace zultest
