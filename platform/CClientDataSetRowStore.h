#pragma once

// The row store of the client data set; private to CClientDataSet's source files.

#include "CClientDataSet.h"

#include <QHash>

#include <algorithm>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/mman.h>

namespace RowStoreFlags {
inline constexpr quint8 FlagAlive = 1;
inline constexpr quint8 FlagCalcValid = 2;
// Calculated with its fields left empty because a session was lost (CalculateRow).
inline constexpr quint8 FlagCalcLost = 4;
} // namespace RowStoreFlags
using namespace RowStoreFlags;

// Mapped regions of row stores that no longer need them, kept for the next stores up to a
// limit: a table that is dropped and made again (every form that opens its lists anew) would
// otherwise map fresh memory and fault in each of its pages again, which costs more than
// reading the rows. The pages stay faulted in; a region taken from here is never zeroed,
// since the store constructs every value it puts into it.
class RowStoreRegionCache
{
public:
    static constexpr size_t RegionBytes = size_t(4) << 20;
    static constexpr size_t MaxRegions = 16;

    // Never destroyed: stores of static data sets may give their regions back at exit.
    static RowStoreRegionCache &Instance()
    {
        static RowStoreRegionCache *const cache = new RowStoreRegionCache;
        return *cache;
    }

    // A region of RegionBytes, nullptr when none is kept.
    char *Take()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_regions.empty())
            return nullptr;
        char *region = m_regions.back();
        m_regions.pop_back();
        return region;
    }

    // Keeps the region, or unmaps it when enough are kept.
    void Give(char *region)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_regions.size() < MaxRegions) {
                m_regions.push_back(region);
                return;
            }
        }
        ::munmap(region, RegionBytes);
    }

    RowStoreRegionCache(const RowStoreRegionCache &) = delete;
    RowStoreRegionCache &operator=(const RowStoreRegionCache &) = delete;

private:
    RowStoreRegionCache() = default;

    std::mutex m_mutex;
    std::vector<char *> m_regions;
};

// Rows live in blocks of contiguous Variants, one block for many rows, so that loading a
// million rows costs a few thousand allocations. A slot is a row's place in the blocks and
// its identity: slots are never reused until all rows are dropped.
//
// The first blocks come from the heap. A store that grows beyond them takes its further blocks
// from larger mapped regions, and a helper thread touches the pages of the next region while
// rows are read into the current one: a first load of a large table otherwise spends a good
// part of its time in page faults on memory that it has never used before.
struct CClientDataSet::RowStore
{
    explicit RowStore(int fieldCount) : fields(std::max(fieldCount, 1))
    {
        // Blocks stay below the allocator's mmap threshold (128 KiB by default), so that they
        // come from the heap and are reused rather than mapped and unmapped per block.
        constexpr size_t target = 96 * 1024;
        while (shift > 4 && (size_t(1) << shift) * size_t(fields) * sizeof(Variant) > target)
            --shift;
        mask = (1u << shift) - 1;
        blockBytes = (size_t(1) << shift) * size_t(fields) * sizeof(Variant);
        blocksPerRegion = std::max<size_t>(1, RegionBytes / blockBytes);
    }

    ~RowStore()
    {
        Clear();
        ReleaseUnused();
        FinishPrefault();
        for (const Region &r : regions)
            ReleaseRegion(r.base, r.bytes);
    }

    // Drops all rows but keeps the blocks: a reload of about as many rows reuses memory that
    // is already mapped instead of asking the allocator (and the system) again.
    void Clear()
    {
        for (quint32 s = 0; s < used; ++s) {
            if (!Written(s))
                continue;
            Variant *v = Raw(s);
            for (int i = 0; i < fields; ++i)
                v[i].~Variant();
        }
        used = 0;
        flags.clear();
        pending = PendingRows();
        ForgetKeyIndexes();
    }

    // Where the first shown row with a key stands, for the key lookups of one field (a lookup
    // field fills a grid's column row by row and would otherwise scan all rows for each).
    // Holds row positions and values, so every change of the rows, their values or which of
    // them are shown forgets it; it is made again on the next lookup.
    struct KeyIndex
    {
        int field = -1;
        // False where the field holds values the index cannot tell apart as FindVisibleRow
        // does (doubles, dates...): such lookups search the rows.
        bool usable = true;
        int nullRow = -1; // the first row that is Null or empty
        QHash<QString, int> texts;
        QHash<qint64, int> integers;
    };

    void ForgetKeyIndexes()
    {
        keyIndexes.clear();
        keysAsked.clear();
    }

    // The index of the field over the shown rows; nullptr at the first lookup of the field
    // since the rows changed, which searches the rows: code that looks a key up and then
    // changes the rows, row after row, would otherwise index all rows for each lookup.
    const KeyIndex *KeyIndexOf(int field, const std::vector<quint32> &shown)
    {
        for (const KeyIndex &index : keyIndexes)
            if (index.field == field)
                return &index;
        if (std::find(keysAsked.begin(), keysAsked.end(), field) == keysAsked.end()) {
            keysAsked.push_back(field);
            return nullptr;
        }
        KeyIndex index;
        index.field = field;
        for (size_t r = 0; r < shown.size() && index.usable; ++r) {
            const Variant &v = At(shown[r])[field];
            if (Var::isNullOrEmpty(v)) {
                if (index.nullRow < 0)
                    index.nullRow = int(r);
            } else if (Var::isText(v)) {
                const QString key = v.toString();
                if (!index.texts.contains(key))
                    index.texts.insert(key, int(r));
            } else if (Var::isInteger(v)) {
                const qint64 key = v.toLongLong();
                if (!index.integers.contains(key))
                    index.integers.insert(key, int(r));
            } else {
                index.usable = false;
            }
        }
        if (!index.usable) {
            index.texts.clear();
            index.integers.clear();
        }
        keyIndexes.push_back(std::move(index));
        return &keyIndexes.back();
    }

    // Frees the blocks that no row uses, keeping the first `keepHeapBlocks` heap blocks for the
    // next rows: a data set that is emptied and filled again (a detail table following its
    // master) would otherwise hand its block back and ask for it again each time, and the
    // allocator gives such memory back to the system and maps it anew.
    void ReleaseUnused(size_t keepHeapBlocks = 0)
    {
        const size_t needed =
            std::max((size_t(used) + mask) >> shift,
                     std::min({keepHeapBlocks, size_t(HeapBlocks), blocks.size()}));
        while (blocks.size() > needed) {
            if (blocks.size() <= HeapBlocks)
                ::operator delete(blocks.back(), std::align_val_t(alignof(Variant)));
            blocks.pop_back();
        }
        const size_t regionsNeeded =
            needed <= HeapBlocks ? 0
                                 : (needed - HeapBlocks + blocksPerRegion - 1) / blocksPerRegion;
        if (regions.size() > regionsNeeded)
            FinishPrefault();
        while (regions.size() > regionsNeeded) {
            ReleaseRegion(regions.back().base, regions.back().bytes);
            regions.pop_back();
        }
        if (used == 0)
            flags.shrink_to_fit();
    }

    RowStore(const RowStore &) = delete;
    RowStore &operator=(const RowStore &) = delete;

    // The row's values; a row whose values are still to be written (AllocatePending) gets them
    // now, together with the others of its block.
    Variant *At(quint32 slot)
    {
        const size_t block = slot >> shift;
        if (block < pending.written.size() && !pending.written[block])
            WriteBlock(block);
        return Raw(slot);
    }

    Variant *Raw(quint32 slot) const
    {
        return blocks[slot >> shift] + size_t(slot & mask) * size_t(fields);
    }

    // Whether the slot holds values (constructed), which a row still to be written does not.
    bool Written(quint32 slot) const
    {
        const size_t block = slot >> shift;
        return block >= pending.written.size() || pending.written[block] || slot >= pending.end;
    }

    // Rows whose values `write` puts into constructed, empty values when a row of their block
    // is first asked for: memory for them is reserved, but neither touched nor filled before.
    using RowWriter = std::function<void(quint32 slot, Variant *values)>;
    void AllocatePending(quint32 count, RowWriter write)
    {
        if (count == 0)
            return;
        const quint32 first = used;
        const size_t needed = (size_t(first) + count + mask) >> shift;
        while (blocks.size() < needed)
            AddBlock(false);
        flags.resize(size_t(first) + count, FlagAlive);
        used = first + count;
        // Rows allocated before share their block with the first pending ones: it counts as
        // written, the pending rows in it are written at once.
        pending.written.assign(needed, false);
        pending.end = used;
        pending.write = std::move(write);
        const size_t firstBlock = first >> shift;
        if (first & mask) {
            pending.written[firstBlock] = true;
            for (quint32 s = first; s < std::min<quint32>(used, quint32(firstBlock + 1) << shift);
                 ++s)
                WriteRow(s);
        }
        for (size_t b = 0; b < firstBlock; ++b)
            pending.written[b] = true;
    }

    // A slot whose values the caller constructs at once, all of them, before anything else
    // can happen (placement new straight from the source saves a construction and a move per
    // value when loading).
    quint32 AllocateRaw()
    {
        if ((used >> shift) >= blocks.size())
            AddBlock();
        flags.push_back(FlagAlive);
        return used++;
    }

    quint32 Allocate()
    {
        const quint32 slot = AllocateRaw();
        Variant *v = At(slot);
        for (int i = 0; i < fields; ++i)
            new (v + i) Variant();
        return slot;
    }

    // The block's pending rows: first all of them made empty, so that the block holds values
    // throughout even when a write fails.
    void WriteBlock(size_t block)
    {
        pending.written[block] = true;
        const quint32 first = quint32(block << shift);
        const quint32 end = std::min(pending.end, quint32((block + 1) << shift));
        for (quint32 s = first; s < end; ++s) {
            Variant *v = Raw(s);
            for (int i = 0; i < fields; ++i)
                new (v + i) Variant();
        }
        for (quint32 s = first; s < end; ++s)
            pending.write(s, Raw(s));
    }

    void WriteRow(quint32 slot)
    {
        Variant *v = Raw(slot);
        for (int i = 0; i < fields; ++i)
            new (v + i) Variant();
        pending.write(slot, v);
    }

    // prefault: touch the next region ahead of the rows that will go into it; blocks of rows
    // written only when read are left untouched.
    void AddBlock(bool prefault = true)
    {
        const size_t index = blocks.size();
        if (index < HeapBlocks) {
            blocks.push_back(static_cast<Variant *>(
                ::operator new(blockBytes, std::align_val_t(alignof(Variant)))));
            return;
        }
        const size_t region = (index - HeapBlocks) / blocksPerRegion;
        const size_t offset = (index - HeapBlocks) % blocksPerRegion;
        if (offset == 0) {
            // The region may still be being touched; rows go in only once that is done.
            FinishPrefault();
            if (region >= regions.size() && !MapRegion())
                throw std::bad_alloc();
            if (prefault && region + 1 == regions.size() && MapRegion() && !regions.back().faulted)
                PrefaultLastRegion();
        }
        blocks.push_back(reinterpret_cast<Variant *>(regions[region].base + offset * blockBytes));
    }

    // Regions are of RegionBytes (a store uses whole blocks of it), so that any store can take
    // one that another store left; only blocks wider than that (thousands of fields) need
    // regions of their own size.
    bool MapRegion()
    {
        const size_t bytes = std::max(RegionBytes, blocksPerRegion * blockBytes);
        if (bytes == RegionBytes) {
            if (char *kept = RowStoreRegionCache::Instance().Take()) {
                regions.push_back({kept, bytes, true});
                return true;
            }
        }
        void *p =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        regions.push_back({static_cast<char *>(p), bytes, false});
        return true;
    }

    static void ReleaseRegion(char *base, size_t bytes)
    {
        if (bytes == RegionBytes)
            RowStoreRegionCache::Instance().Give(base);
        else
            ::munmap(base, bytes);
    }

    // Best effort: without a thread to spare the pages are faulted in as rows arrive.
    void PrefaultLastRegion()
    {
        FinishPrefault();
        try {
            prefaulter = std::thread([r = regions.back()] {
                constexpr size_t page = 4096;
                for (size_t at = 0; at < r.bytes; at += page)
                    reinterpret_cast<volatile char *>(r.base)[at] = 0;
            });
        } catch (const std::system_error &) {
        }
    }

    void FinishPrefault()
    {
        if (prefaulter.joinable())
            prefaulter.join();
    }

    // The rows AllocatePending reserved (slots below `end`): by block, whether they are written.
    struct PendingRows
    {
        quint32 end = 0;
        std::vector<bool> written;
        RowWriter write;
    };

    struct Region
    {
        char *base;
        size_t bytes;
        bool faulted; // taken from the cache: its pages are in memory already
    };

    static constexpr size_t HeapBlocks = 32;
    static constexpr size_t RegionBytes = RowStoreRegionCache::RegionBytes;

    quint32 shift = 10;
    quint32 mask = 0;
    int fields;
    size_t blockBytes = 0;
    size_t blocksPerRegion = 1;
    std::vector<Variant *> blocks;
    std::vector<Region> regions;
    std::thread prefaulter;
    std::vector<quint8> flags;
    quint32 used = 0;
    std::vector<KeyIndex> keyIndexes;
    std::vector<int> keysAsked; // fields looked up since the rows changed
    PendingRows pending;
};
