#pragma once

#include "model/CatalogueContents.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Where a catalogue is kept: an SQLite file or a PostgreSQL database. Any
// number of processes may read one store while one of them writes it; a
// reader sees the catalogue before a write or after it, never a mixture.
class CatalogueDatabase {
public:
    // What a write makes of the catalogue it finds (none when the store
    // holds no catalogue yet); nothing leaves the store as it is.
    using Update = std::function<std::optional<CatalogueContents>(
        const std::optional<CatalogueContents>& current)>;

    // Tells of catalogues that other processes write.
    class ChangeFeed {
    public:
        virtual ~ChangeFeed() = default;
        // Readable when something came.
        virtual int Descriptor() const = 0;
        // Takes what came; true when a new catalogue was written. Throws
        // std::runtime_error when the feed is lost.
        virtual bool TakeChanges() = 0;
    };

    virtual ~CatalogueDatabase() = default;

    // Whether opening may make a store: only an import makes one, so that
    // a mistyped path is told, not served empty.
    enum class Access { Existing, MayCreate };

    // A PostgreSQL connection URI ("postgresql://..." or "postgres://..."),
    // or else the path of an SQLite file. Throws std::runtime_error for what
    // is neither but looks like a connection string or another URI, and for
    // an SQLite file that does not exist unless it may be made.
    static std::unique_ptr<CatalogueDatabase> Open(const std::string& target,
                                                   Access access = Access::Existing);

    // The catalogue as one transaction sees it; none when the store holds
    // none yet. Throws std::runtime_error.
    virtual std::optional<CatalogueContents> Read() = 0;
    // Runs `update` on the catalogue it finds and writes what it returns,
    // in one transaction; one write at a time. IDs are kept as given.
    // Throws std::runtime_error, and then nothing is changed.
    virtual void Write(const Update& update) = 0;
    // Writes a copy of the store, of one moment, to `file`, while others
    // read and write it. Throws std::runtime_error, and for a store that
    // its own tools copy.
    virtual void Backup(const std::string& file) = 0;
    // A feed of new catalogues; none where the store cannot tell (an SQLite
    // file: its servers are told by SIGHUP). Throws std::runtime_error.
    virtual std::unique_ptr<ChangeFeed> Watch() { return nullptr; }
};
