#pragma once

#include <QFile>
#include <QString>

#include <functional>
#include <optional>

// The sanitizers' own memory makes a process's peak say nothing of its code.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool UnderSanitizers = true;
#else
inline constexpr bool UnderSanitizers = false;
#endif

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when absent.
inline qint64 OwnMemoryKiB(const QString& field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field.toLatin1() + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// How far this process's resident memory rose above where it stood while
// `work` ran, in KiB: the peak is reset first (/proc/self/clear_refs).
// Nothing where the system keeps no peak that can be reset.
inline std::optional<qint64> PeakGrowthKiB(const std::function<void()>& work) {
    QFile reset(QStringLiteral("/proc/self/clear_refs"));
    if (!reset.open(QIODevice::WriteOnly) || reset.write("5") != 1)
        return std::nullopt;
    reset.close();
    const qint64 before = OwnMemoryKiB(QStringLiteral("VmRSS"));
    // A peak far above the present one was not reset.
    if (before < 0 || OwnMemoryKiB(QStringLiteral("VmHWM")) > before + 1024)
        return std::nullopt;
    work();
    return OwnMemoryKiB(QStringLiteral("VmHWM")) - before;
}
