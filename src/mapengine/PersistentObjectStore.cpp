// The object store of a map kept in store files: nodes, cells and the id index as records, loaded on demand.
#include "mapengine/PersistentObjectStore.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "mapengine/IntHeap.h"
#include "mapengine/RecordFile.h"
#include "mbase/IOException.h"
#include "mbase/Memory.h"
#include "mbase/MemoryManager.h"
#include "protocol/FieldCodecs.h"

namespace {

// Where a pair of id goes among equal ids: behind them.
int upperBound(const int* pairs, int count, int id) {
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = (lo + hi) >> 1;
        if (pairs[2 * mid] <= id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// First pair whose id is not below id, or count when there is none. Look-ups start here and walk
// on while the id stays equal, so the pairs must be sorted by id. For ids 3, 5, 5, 8 and id 5 this
// gives 1, where upperBound gives 3.
int lowerBound(const int* pairs, int count, int id) {
    int lo = 0, hi = count;
    while (lo < hi) {
        int mid = (lo + hi) >> 1;
        if (pairs[2 * mid] < id)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

}  // namespace

PersistentObjectStore::PersistentObjectStore(MemoryManager* pool) : ObjectStore(pool) {}

// The tree is saved first because saveTree walks the nodes and pages that are freed next. The
// exception is deleted last: listeners only borrow its pointer from fail, and the store owns it
// until here.
PersistentObjectStore::~PersistentObjectStore() {
    if (!error && root && files.isOpen())
        saveTree();
    freeMirror();
    for (Page& p : pages)
        delete[] p.pairs;
    pages.clear();
    files.close();
    delete error.load();
}

bool PersistentObjectStore::instanceof(int classId) const {
    return ObjectStore::instanceof(classId) || ListenerSupport::instanceof(classId);
}

// An error is final for a store object: nothing here clears it, so a store that has failed refuses
// to open files again. The exception that a failed open hands back passes to fail, which keeps or
// deletes it.
bool PersistentObjectStore::openFiles(const String& name, int, bool create) {
    if (error)
        return false;
    Exception* err = nullptr;
    if (!files.open(name, create, err)) {
        fail(err);
        return false;
    }
    return true;
}

void PersistentObjectStore::closeFiles() { files.close(); }

// Takes ownership of e; null stands for a store whose files are not open. The compare-exchange
// lets the first error win and later ones are deleted, so the pointer that listeners get with
// message 1 stays valid until the destructor. The files are closed before the listeners hear of
// it.
void PersistentObjectStore::fail(Exception* e) {
    if (!e)
        e = new IOException(String("Store closed"));
    Exception* none = nullptr;
    if (!error.compare_exchange_strong(none, e)) {
        delete e;
        return;
    }
    files.close();
    notifyListeners(1, reinterpret_cast<MWORD>(e), 0, 0, 0, 0);
}

void PersistentObjectStore::failUnlocked(Exception* e) {
    // Other threads may be reading the files under the store lock: they are closed under it, later.
    Exception* none = nullptr;
    // Only the winning error sets unsettled. If a losing one did so too, settleError would tell
    // the listeners about an error that fail has already reported.
    if (error.compare_exchange_strong(none, e))
        unsettled = true;
    else
        delete e;
}

// Finishes what failUnlocked put off. The exchange hands the work to one caller, so the files are
// closed and message 1 is sent once, however many calls get here. It must run where closing the
// files is allowed, which means under the store lock.
void PersistentObjectStore::settleError() {
    if (!unsettled.exchange(false))
        return;
    files.close();
    notifyListeners(1, reinterpret_cast<MWORD>(error.load()), 0, 0, 0, 0);
}

// Gate for the operations that touch the files. It also settles an error left by failUnlocked, and
// it turns files that are not open into a lasting error, so a call on a closed store fails the
// store and not just that call.
bool PersistentObjectStore::check() {
    if (error) {
        settleError();
        return false;
    }
    if (!files.isOpen()) {
        fail(nullptr);
        return false;
    }
    return true;
}

bool PersistentObjectStore::corrupt(int offset) {
    fail(new IOException(String("File corrupt @ ") + offset));
    return false;
}

// The arrays are indexed by slot, the place that slotOf gives a layer at this level. They start
// zeroed, which is a valid empty node: offset 0 means no record, and no cell is loaded or dirty.
// The extra element keeps each array non-empty when a level holds no layers.
PersistentObjectStore::PNode* PersistentObjectStore::newPNode(int level) {
    PNode* n = new PNode();
    n->level = level;
    int c = layersAt[level];
    n->cellOffsets = new int[c + 1]();
    n->cellSizes = new int[c + 1]();
    n->cellDirty = new bool[c + 1]();
    n->cellLoaded = new bool[c + 1]();
    n->bits = new unsigned char[bitBytes[level] + 1]();
    return n;
}

// Drops the subtrees but leaves childOffsets alone, so loadChild can read them again later.
// Changes that were not saved are lost with the nodes, which is why clearAll saves before it comes
// here.
void PersistentObjectStore::freeChildren(PNode* node) {
    for (PNode*& child : node->children) {
        if (!child)
            continue;
        freePNode(child);
        child = nullptr;
    }
}

void PersistentObjectStore::freePNode(PNode* node) {
    // Pages marked as wholly in memory rely on their nodes staying loaded, so those marks must end
    // before a node goes. The offset leaves loadedNodes below for a similar reason: otherwise
    // reading the same record again would be taken for a cycle.
    forgetInMemory();
    freeChildren(node);
    if (node->offset)
        loadedNodes.erase(node->offset);
    delete[] node->cellOffsets;
    delete[] node->cellSizes;
    delete[] node->cellDirty;
    delete[] node->cellLoaded;
    delete[] node->bits;
    delete node;
}

void PersistentObjectStore::freeMirror() {
    if (proot)
        freePNode(proot);
    proot = nullptr;
    loadedNodes.clear();
}

// Fills a fresh node from its record: 4 bytes of cell offset for each layer of the level, then,
// above the deepest level, 16 child offsets and the child bits. With 3 layers and 6 bytes of bits
// that is 12 + 64 + 6 = 82 bytes, or just 12 at the deepest level. A length that differs at all is
// treated as damage, so the reads below stay inside the record.
bool PersistentObjectStore::readNode(PNode* node, int offset) {
    // A record that some loaded node already came from would make two nodes of one record (a cycle, or shared
    // subtrees), and their saves would remove it twice.
    if (loadedNodes.count(offset))
        return corrupt(offset);
    Exception* err = nullptr;
    int length = 0;
    const unsigned char* rec = files.getNodeFile()->readRecord(offset, &length, err);
    if (err) {
        fail(err);
        return false;
    }
    int level = node->level;
    int c = layersAt[level];
    int expected = 4 * c + (level < maxDepth ? 64 + bitBytes[level] : 0);
    if (length != expected)
        return corrupt(offset);
    for (int i = 0; i < c; ++i) {
        node->cellOffsets[i] = readIntBE(rec + 4 * i);
        node->cellSizes[i] = 0;
    }
    if (level < maxDepth) {
        for (int i = 0; i < 16; ++i)
            node->childOffsets[i] = readIntBE(rec + 4 * c + 4 * i);
        memcpy(node->bits, rec + 4 * c + 64, static_cast<size_t>(bitBytes[level]));
    }
    // Set only once the record has passed the checks. freePNode erases a node's offset from
    // loadedNodes, so a node refused as a duplicate must still have offset 0, or it would take out
    // the entry of the node that rightly holds the record.
    node->offset = offset;
    // Just read, so the record file knows its slot size without reading it again.
    node->size = files.getNodeFile()->getLLSize(offset, err);
    if (err) {
        fail(err);
        return false;
    }
    loadedNodes.insert(offset);
    return true;
}

// Returns the child from memory, else from its record, else a new empty one if create is set. Null
// can mean the deepest level, no such child or a failed read, so callers look at error to tell a
// failure from an absence. A created child is not dirty yet; markCellDirty sees to that.
PersistentObjectStore::PNode* PersistentObjectStore::loadChild(PNode* parent, int cell, bool create) {
    if (parent->level >= maxDepth)
        return nullptr;
    if (parent->children[cell])
        return parent->children[cell];
    if (!parent->childOffsets[cell] && !create)
        return nullptr;
    PNode* child = newPNode(parent->level + 1);
    if (parent->childOffsets[cell] && !readNode(child, parent->childOffsets[cell])) {
        freePNode(child);
        return nullptr;
    }
    parent->children[cell] = child;
    return child;
}

// Follows a cell key down from the root. The level sits above 4 * maxDepth bits of path, and the
// path's nibble d is the child taken at depth d. With maxDepth 3, key 0x2095 means level 2: child
// 5 of the root, then child 9 of that node. The shift is unsigned so that a key with its top bit
// set gives a large level, which is refused, and not a negative one.
PersistentObjectStore::PNode* PersistentObjectStore::nodeOf(int key, bool create) {
    int level = static_cast<int>(static_cast<uint32_t>(key) >> (4 * maxDepth));
    if (level > maxDepth)
        return nullptr;
    PNode* node = proot;
    for (int d = 0; d < level && node; ++d)
        node = loadChild(node, (static_cast<uint32_t>(key) >> (4 * d)) & 15, create);
    return node;
}

// Brings one layer of one node into memory. A layer that this level does not hold counts as
// success, and so does a cell without a record, which is merely flagged as loaded. The flag
// matters: a second load would add the same bytes and objects to the counters again.
bool PersistentObjectStore::loadCell(PNode* node, int key, int layer) {
    int slot = slotOf(node->level, layer);
    if (slot < 0 || node->cellLoaded[slot])
        return true;
    int offset = node->cellOffsets[slot];
    if (offset) {
        Exception* err = nullptr;
        int length = 0;
        const unsigned char* rec = files.getDataFile()->readRecord(offset, &length, err);
        if (err) {
            fail(err);
            return false;
        }
        int entries = 0;
        // A cell is a run of entries, each a 4-byte length n followed by n bytes that begin with
        // the id, hence n of at least 4. In a 20-byte record, n = 8 at 0 leads to 12, and n = 4
        // there leads exactly to 20: two entries. Comparing n with what is left, instead of adding
        // it to pos, keeps a huge n from overflowing. Later walks over a block rely on this check.
        for (int pos = 0; pos < length; ++entries) {
            int n = pos + 8 <= length ? readIntBE(rec + pos) : -1;
            if (n < 4 || n > length - pos - 4)
                return corrupt(offset);
            pos += 4 + n;
        }
        // The owner knows its layers' record layout: an entry that ends before what it announces is damage too.
        if (entries == 0 || notifyListeners(4, layer, reinterpret_cast<MWORD>(rec), length, 0, 0) != 0)
            return corrupt(offset);
        setCell(key, layer, rec, length);
        node->cellSizes[slot] = files.getDataFile()->getLLSize(offset, err);
        if (err) {
            fail(err);
            return false;
        }
        // These counters describe what is in memory. The totals for the whole store, stored and
        // storedTotal, already include this cell and must not change on a load.
        ++blockCounts[layer];
        storedBytes[layer] += length;
        totalBytes += length;
        objectCounts[layer] += entries;
        levelCounts[layer] += node->level;
    }
    node->cellLoaded[slot] = true;
    return true;
}

// Marks every node from the root to the cell, since saveNode descends only into dirty children and
// would miss a cell under a clean parent. Missing nodes are created on the way. The child bits are
// set even if the cell has just become empty; saveNode works them out again from what is really
// left.
void PersistentObjectStore::markCellDirty(int key, int layer) {
    int level = static_cast<int>(static_cast<uint32_t>(key) >> (4 * maxDepth));
    PNode* node = proot;
    node->dirty = true;
    for (int d = 0; d < level && node; ++d) {
        int cell = (static_cast<uint32_t>(key) >> (4 * d)) & 15;
        if (slotOf(d + 1, layer) >= 0)
            setBit(node->bits, childBit(d, layer, cell));
        node = loadChild(node, cell, true);
        if (node)
            node->dirty = true;
    }
    int slot = node ? slotOf(level, layer) : -1;
    if (slot < 0)
        return;
    node->cellDirty[slot] = true;
    // What memory holds is now newer than the record. Without this flag a later loadCell would
    // read the old record over the change.
    node->cellLoaded[slot] = true;
}

// Tells whether the layer occurs in this node or beneath it, judged by cell offsets and child bits
// alone. Both are up to date only after the node has been saved, so saveNode asks this about a
// child once that child's own save is done.
bool PersistentObjectStore::hasLayer(PNode* node, int layer) const {
    int slot = slotOf(node->level, layer);
    if (slot >= 0 && node->cellOffsets[slot])
        return true;
    if (node->level >= maxDepth || slotOf(node->level + 1, layer) < 0)
        return false;
    for (int cell = 0; cell < 16; ++cell)
        if (testBit(node->bits, childBit(node->level, layer, cell)))
            return true;
    return false;
}

// Returns 0 on failure, the same value that marks an absent record elsewhere, so callers check
// error before they store the offset in a root or a page.
int PersistentObjectStore::writeIntsRecord(const std::vector<int>& ints) {
    std::vector<unsigned char> bytes(ints.size() * 4 + 1);
    for (size_t i = 0; i < ints.size(); ++i)
        writeIntBE(bytes.data(), static_cast<int>(4 * i), ints[i]);
    Exception* err = nullptr;
    int offset = files.getDataFile()->writeRecord(bytes.data(), static_cast<int>(ints.size() * 4), err);
    if (err)
        fail(err);
    return err ? 0 : offset;
}

// Writes the dirty cells, then the dirty children, then the node itself, because a node's record
// holds the offsets of the other two. Each new record replaces one that is removed here. A false
// result means that the store has failed and the caller must stop.
bool PersistentObjectStore::saveNode(PNode* node, int key) {
    int level = node->level;
    RecordFile* data = files.getDataFile();
    RecordFile* nodes = files.getNodeFile();
    Exception* err = nullptr;
    // Strips the level, so that a child's key can be built from the path. With maxDepth 3 the mask
    // is 0xFFF: key 0x1005 leaves 5, and child 9 gets 5 | 0x90 | 0x2000 = 0x2095.
    int pathKey = key & ((1 << (4 * maxDepth)) - 1);
    for (int layer = 0; layer < layerCount && !error; ++layer) {
        int slot = slotOf(level, layer);
        if (slot < 0 || !node->cellDirty[slot])
            continue;
        if (node->cellOffsets[slot])
            data->remove(node->cellOffsets[slot], node->cellSizes[slot], err);
        // Cleared before the look-up, so a cell that has no block in memory ends up without a
        // record. This is how emptied cells and deleted layers disappear from the file.
        node->cellOffsets[slot] = 0;
        node->cellSizes[slot] = 0;
        int begin = 0, end = 0;
        const unsigned char* block = err ? nullptr : findCell(key, layer, begin, end);
        if (block)
            node->cellOffsets[slot] = data->writeRecord(block + begin, end - begin, err);
        if (!err && node->cellOffsets[slot])
            node->cellSizes[slot] = data->getLLSize(node->cellOffsets[slot], err);
        node->cellDirty[slot] = false;
        if (err)
            fail(err);
    }
    if (level < maxDepth) {
        for (int cell = 0; cell < 16 && !error; ++cell) {
            PNode* child = node->children[cell];
            if (child && child->dirty) {
                int childKey = (pathKey | (cell << (4 * level))) | ((level + 1) << (4 * maxDepth));
                if (!saveNode(child, childKey))
                    return false;
                node->childOffsets[cell] = child->offset;
                // A child that saved to offset 0 has neither cells nor children left. Dropping it
                // here lets an emptied branch vanish step by step up to the root.
                if (!child->offset) {
                    freePNode(child);
                    node->children[cell] = child = nullptr;
                }
            }
            // A child that exists only on file cannot have changed, so the bits read with this
            // node still hold. The bits of a loaded or absent child are worked out again.
            if (!child && node->childOffsets[cell])
                continue;
            for (int layer = 0; layer < layerCount; ++layer) {
                if (slotOf(level + 1, layer) < 0)
                    continue;
                int bit = childBit(level, layer, cell);
                if (child && hasLayer(child, layer))
                    setBit(node->bits, bit);
                else
                    clearBit(node->bits, bit);
            }
        }
    }
    if (error)
        return false;
    int c = layersAt[level];
    bool any = false;
    for (int i = 0; i < c; ++i)
        any = any || node->cellOffsets[i] != 0;
    for (int i = 0; i < 16 && level < maxDepth; ++i)
        any = any || node->childOffsets[i] != 0;
    if (node->offset) {
        // The entry must go before the new record is written: the freed offset may be handed out
        // again, to this node or another.
        loadedNodes.erase(node->offset);
        nodes->remove(node->offset, node->size, err);
        node->offset = 0;
        node->size = 0;
    }
    // A node with nothing in it gets no record and keeps offset 0, which tells the parent, or
    // saveTree for the root, that it is gone.
    if (!err && any) {
        int length = 4 * c + (level < maxDepth ? 64 + bitBytes[level] : 0);
        std::vector<unsigned char> bytes(static_cast<size_t>(length) + 1);
        for (int i = 0; i < c; ++i)
            writeIntBE(bytes.data(), 4 * i, node->cellOffsets[i]);
        if (level < maxDepth) {
            for (int i = 0; i < 16; ++i)
                writeIntBE(bytes.data(), 4 * c + 4 * i, node->childOffsets[i]);
            memcpy(bytes.data() + 4 * c + 64, node->bits, static_cast<size_t>(bitBytes[level]));
        }
        node->offset = nodes->writeRecord(bytes.data(), length, err);
        if (!err)
            node->size = nodes->getLLSize(node->offset, err);
        if (!err)
            loadedNodes.insert(node->offset);
    }
    if (err) {
        fail(err);
        return false;
    }
    node->dirty = false;
    return true;
}

// Writes what has changed into the record files, without the log steps that commitAll adds. Data
// file root 3 is the header, root 0 the root node, whose record lies in the node file, root 1 the
// page directory and root 2 the byte totals. Each root is set after its record has been written.
// Listeners are asked with message 2 whether they have something to save, and told with message 3
// to save it.
bool PersistentObjectStore::saveTree() {
    if (!check() || !root)
        return false;
    RecordFile* data = files.getDataFile();
    Exception* err = nullptr;
    bool changed = proot->dirty || rewrite;
    int answer = notifyListeners(2, rewrite ? 1 : 0, 0, 0, 0, 0);
    if (error)
        return false;
    if (!changed && answer == 0)
        return true;
    // The header is written once, with the first save, and describes the shape of the tree: 5 ints
    // and one depth for each layer. openTree needs it to size nodes before it can read any.
    if (!data->getRoot(3)) {
        std::vector<int> header = {bits, levelBits, maxDepth, 0, layerCount};
        for (int i = 0; i < layerCount; ++i)
            header.push_back(depths[i]);
        int offset = writeIntsRecord(header);
        if (error)
            return false;
        data->setRoot(3, offset);
    }
    if (answer != 0)
        notifyListeners(3, 0, 0, 0, 0, 0);
    // With nothing changed in the tree itself, the listeners' own records were the only reason to
    // come this far.
    if (error || !changed)
        return !error;

    if (!saveNode(proot, 0))
        return false;
    data->setRoot(0, proot->offset);

    bool pagesChanged = rewrite;
    // The directory holds each page's offset, so one rewritten page makes the whole directory out
    // of date.
    for (const Page& p : pages)
        pagesChanged = pagesChanged || p.dirty;
    if (pagesChanged) {
        for (Page& p : pages) {
            if (!p.dirty)
                continue;
            if (p.offset)
                data->remove(p.offset, err);
            if (err)
                break;
            p.offset = 0;
            // An emptied page keeps its directory entry with offset 0. Its first id still takes
            // part in pageOf, and loadPage gives it a new empty array.
            if (p.count > 0) {
                std::vector<int> ints(p.pairs, p.pairs + 2 * p.count);
                p.offset = writeIntsRecord(ints);
                if (error)
                    return false;
            }
            p.dirty = false;
        }
        if (!err && data->getRoot(1))
            data->remove(data->getRoot(1), err);
        if (err) {
            fail(err);
            return false;
        }
        std::vector<int> directory;
        for (const Page& p : pages) {
            directory.push_back(p.firstId);
            directory.push_back(p.offset);
        }
        int offset = writeIntsRecord(directory);
        if (error)
            return false;
        data->setRoot(1, offset);
    }
    if (data->getRoot(2))
        data->remove(data->getRoot(2), err);
    if (err) {
        fail(err);
        return false;
    }
    std::vector<int> bytes = {static_cast<int>(storedTotal)};
    for (int i = 0; i < layerCount; ++i)
        bytes.push_back(static_cast<int>(stored[i]));
    int offset = writeIntsRecord(bytes);
    if (error)
        return false;
    data->setRoot(2, offset);
    return true;
}

// Rebuilds the mirror from the data file's roots once the tree's shape is known; newPNode and the
// record lengths depend on that shape. Only the root node, the page directory and the totals are
// read here. Other nodes, cells and the contents of pages follow on demand.
bool PersistentObjectStore::loadStored() {
    forgetInMemory();
    RecordFile* data = files.getDataFile();
    Exception* err = nullptr;
    freeMirror();
    for (Page& p : pages)
        delete[] p.pairs;
    pages.clear();
    stored.assign(static_cast<size_t>(layerCount), 0);
    storedTotal = 0;
    proot = newPNode(0);
    if (data->getRoot(0) && !readNode(proot, data->getRoot(0)))
        return false;
    proot->offset = data->getRoot(0);
    int dirOffset = data->getRoot(1);
    // There is always at least one page, because pageOf answers 0 even for an id below all others
    // and its callers index pages without a check. That is also why an empty directory record is
    // refused below.
    if (!dirOffset) {
        Page p;
        p.capacity = PAGE_START;
        p.pairs = new int[2 * PAGE_START];
        pages.push_back(p);
    } else {
        int length = 0;
        const unsigned char* rec = data->readRecord(dirOffset, &length, err);
        if (err) {
            fail(err);
            return false;
        }
        if (length == 0 || length % 8 != 0)
            return corrupt(dirOffset);
        for (int i = 0; i < length / 8; ++i) {
            Page p;
            p.firstId = readIntBE(rec + 8 * i);
            p.offset = readIntBE(rec + 8 * i + 4);
            // pageOf searches the first ids by halving, so entries out of order would send
            // look-ups to the wrong page. Equal first ids are accepted.
            if (i > 0 && p.firstId < pages.back().firstId)
                return corrupt(dirOffset);
            pages.push_back(p);
        }
    }
    int storedOffset = data->getRoot(2);
    if (storedOffset) {
        int length = 0;
        const unsigned char* rec = data->readRecord(storedOffset, &length, err);
        if (err) {
            fail(err);
            return false;
        }
        if (length != 4 + 4 * layerCount)
            return corrupt(storedOffset);
        storedTotal = readIntBE(rec);
        for (int i = 0; i < layerCount; ++i)
            stored[i] = readIntBE(rec + 4 + 4 * i);
    }
    return true;
}

bool PersistentObjectStore::openTree() {
    if (!check())
        return false;
    RecordFile* data = files.getDataFile();
    int offset = data->getRoot(3);
    if (!offset) {
        fail(new Exception(String("Cannot open a tree in an empty file.")));
        return false;
    }
    Exception* err = nullptr;
    int length = 0;
    unsigned char* rec = data->readRecordCopy(offset, &length, err);
    if (err) {
        fail(err);
        return false;
    }
    // The layer count is read only if the record reaches that far, and -1 makes the next test
    // fail. With 3 layers the length must be 20 + 12 = 32. The chain of ok then keeps configure
    // from reading a record that is too short.
    int count = length >= 20 ? readIntBE(rec + 16) : -1;
    bool ok = count >= 0 && count <= MAX_LAYERS && length == 20 + 4 * count;
    std::vector<int> layerDepths;
    for (int i = 0; ok && i < count; ++i)
        layerDepths.push_back(readIntBE(rec + 20 + 4 * i));
    ok = ok && ObjectStore::configure(readIntBE(rec), readIntBE(rec + 4), readIntBE(rec + 8), count,
                                      layerDepths.empty() ? nullptr : layerDepths.data());
    delete[] rec;
    if (!ok)
        return corrupt(offset);
    return loadStored();
}

// Sets up a new tree in files that hold none yet; existing ones go through openTree. A refusal by
// the base class only returns false, while the other failures here put the store into its error
// state.
bool PersistentObjectStore::configure(int newBits, int newLevelBits, int newMaxDepth, int newLayerCount,
                                      const int* newDepths) {
    if (!check())
        return false;
    if (files.getDataFile()->getRoot(3)) {
        fail(new Exception(String("Cannot create a tree on an file which already contains a tree.")));
        return false;
    }
    if (!ObjectStore::configure(newBits, newLevelBits, newMaxDepth, newLayerCount, newDepths))
        return false;
    if (!loadStored())
        return false;
    // Without these marks, the first save of a tree that is still empty would find nothing changed
    // and return before writing the header and the page directory.
    proot->dirty = true;
    pages[0].dirty = true;
    return true;
}

// Finds the last page whose first id is not above id, or page 0 if there is none. For first ids
// 10, 50, 90, id 60 gives page 1 and id 5 gives page 0. Rounding mid up is needed because lo = mid
// would otherwise stand still when lo and hi are neighbours.
int PersistentObjectStore::pageOf(int id) const {
    int lo = 0, hi = static_cast<int>(pages.size()) - 1;
    while (lo < hi) {
        int mid = (lo + hi + 1) >> 1;
        if (pages[mid].firstId <= id)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Makes a page's pairs available, and checks them once so that later searches can rely on their
// order. The array is allocated exactly as long as its contents, so the first insertion into a
// loaded page makes it grow.
bool PersistentObjectStore::loadPage(int index) {
    Page& p = pages[index];
    if (p.pairs)
        return true;
    if (!p.offset) {
        p.count = 0;
        p.capacity = PAGE_START;
        p.pairs = new int[2 * PAGE_START];
        return true;
    }
    Exception* err = nullptr;
    int length = 0;
    const unsigned char* rec = files.getDataFile()->readRecord(p.offset, &length, err);
    if (err) {
        fail(err);
        return false;
    }
    if (length == 0 || length % 8 != 0 || length / 8 > PAGE_SPLIT)
        return corrupt(p.offset);
    int count = length / 8;
    int* pairs = new int[2 * count];
    for (int i = 0; i < 2 * count; ++i)
        pairs[i] = readIntBE(rec + 4 * i);
    for (int i = 1; i < count; ++i) {
        if (pairs[2 * i] < pairs[2 * i - 2]) {
            delete[] pairs;
            return corrupt(p.offset);
        }
    }
    p.pairs = pairs;
    p.count = p.capacity = count;
    return true;
}

void PersistentObjectStore::unloadPages() {
    forgetInMemory();
    for (Page& p : pages) {
        // A dirty page holds changes that no record has yet, so it stays. The others keep offset
        // and first id, which is enough for pageOf and for loading them again.
        if (p.dirty)
            continue;
        delete[] p.pairs;
        p.pairs = nullptr;
        p.count = p.capacity = 0;
    }
}

// Finds the key of the cell that holds id in this layer, or -1. A pair does not name its layer, so
// an id that occurs in several layers has several pairs; each candidate cell is loaded and
// searched for the id. Since -1 also covers a failed read, callers check error.
int PersistentObjectStore::resolveKey(int id, int layer) {
    int index = pageOf(id);
    if (!loadPage(index))
        return -1;
    // Loading candidate cells touches no page, so the page stays where it is.
    for (int j = lowerBound(pages[index].pairs, pages[index].count, id);
         j < pages[index].count && pages[index].pairs[2 * j] == id; ++j) {
        int key = pages[index].pairs[2 * j + 1];
        int level = static_cast<int>(static_cast<uint32_t>(key) >> (4 * maxDepth));
        if (level > maxDepth || slotOf(level, layer) < 0)
            continue;
        PNode* node = nodeOf(key, false);
        if (error)
            return -1;
        if (!node || !loadCell(node, key, layer))
            continue;
        int begin = 0, end = 0;
        const unsigned char* block = findCell(key, layer, begin, end);
        for (int pos = begin; block && pos + 8 <= end; pos += 4 + readIntBE(block + pos))
            if (readIntBE(block + pos + 4) == id)
                return key;
    }
    return -1;
}

// True means that resolving this id would read nothing from file, which includes an id that does
// not exist. Any candidate cell that is not loaded makes it false, even if the id would turn up in
// another one.
bool PersistentObjectStore::lookupInMemory(int id, int layer) const {
    const Page& p = pages[pageOf(id)];
    if (!p.pairs)
        return false;
    if (p.inMemoryAt == memoryEpoch)
        return true;
    for (int j = lowerBound(p.pairs, p.count, id); j < p.count && p.pairs[2 * j] == id; ++j) {
        int key = p.pairs[2 * j + 1];
        int level = static_cast<int>(static_cast<uint32_t>(key) >> (4 * maxDepth));
        if (level > maxDepth || slotOf(level, layer) < 0)
            continue;
        const PNode* node = nullptr;
        if (!nodeInMemory(key, level, node))
            return false;
        if (node && !node->cellLoaded[slotOf(level, layer)])
            return false;
    }
    return true;
}

// False only if some step down would need a record. True with a null node means that the path ends
// where there is no child at all, so there is nothing to load.
bool PersistentObjectStore::nodeInMemory(int key, int level, const PNode*& node) const {
    node = proot;
    for (int d = 0; d < level && node; ++d) {
        int cell = (static_cast<uint32_t>(key) >> (4 * d)) & 15;
        if (!node->children[cell] && node->childOffsets[cell])
            return false;
        node = node->children[cell];
    }
    return true;
}

bool PersistentObjectStore::pageInMemory(const Page& page) const {
    if (!page.pairs)
        return false;
    for (int j = 0; j < page.count; ++j) {
        int key = page.pairs[2 * j + 1];
        int level = static_cast<int>(static_cast<uint32_t>(key) >> (4 * maxDepth));
        if (level > maxDepth)
            continue;
        const PNode* node = nullptr;
        if (!nodeInMemory(key, level, node))
            return false;
        // Pairs carry no layer, so every layer held at this level has to be loaded before the page
        // can vouch for its ids in any of them.
        for (int layer = 0; node && layer < layerCount; ++layer)
            if (slotOf(level, layer) >= 0 && !node->cellLoaded[slotOf(level, layer)])
                return false;
    }
    return true;
}

// Searches memory only and loads nothing: null may just mean that the page or cell is not loaded,
// so look-ups are queued and run through loadQueued first. On success offset points at the id,
// which opens the record, and length counts those 4 bytes too.
const unsigned char* PersistentObjectStore::findRecord(int id, int layer, int& offset, int& length) {
    if (!root || !proot || layer < 0 || layer >= layerCount)
        return nullptr;
    const Page& p = pages[pageOf(id)];
    if (!p.pairs)
        return nullptr;
    for (int j = lowerBound(p.pairs, p.count, id); j < p.count && p.pairs[2 * j] == id; ++j) {
        int key = p.pairs[2 * j + 1];
        int level = static_cast<int>(static_cast<uint32_t>(key) >> (4 * maxDepth));
        if (level > maxDepth)
            continue;
        int begin = 0, end = 0;
        const unsigned char* block = findCell(key, layer, begin, end);
        for (int pos = begin; block && pos + 8 <= end; pos += 4 + readIntBE(block + pos)) {
            if (readIntBE(block + pos + 4) == id) {
                offset = pos + 4;
                length = readIntBE(block + pos);
                return block;
            }
        }
    }
    return nullptr;
}

// Removes one pair that matches both id and key. If the id sits in the same cell in two layers,
// there are two equal pairs, and the other must stay. False means either no such pair or a page
// that could not be read.
bool PersistentObjectStore::pageRemove(int id, int key) {
    forgetInMemory();
    int index = pageOf(id);
    if (!loadPage(index))
        return false;
    Page& p = pages[index];
    for (int j = lowerBound(p.pairs, p.count, id); j < p.count && p.pairs[2 * j] == id; ++j) {
        if (p.pairs[2 * j + 1] != key)
            continue;
        memmove(p.pairs + 2 * j, p.pairs + 2 * j + 2, sizeof(int) * 2 * static_cast<size_t>(p.count - j - 1));
        --p.count;
        // A page that has become empty keeps its old first id, so the order of the pages that
        // pageOf depends on is not disturbed.
        if (j == 0 && p.count > 0)
            p.firstId = p.pairs[0];
        p.dirty = true;
        return true;
    }
    return false;
}

void PersistentObjectStore::pageSet(int id, int oldKey, int newKey) {
    // A pair that keeps its cell key leaves its page as it is on file: rewriting it would cost a commit the deflating
    // of a whole page for nothing.
    if (oldKey == newKey)
        return;
    forgetInMemory();
    // No loadPage here: resolveKey, which found oldKey, has already loaded the page, and commit
    // unloads none in between.
    Page& p = pages[pageOf(id)];
    for (int j = lowerBound(p.pairs, p.count, id); j < p.count && p.pairs[2 * j] == id; ++j) {
        if (p.pairs[2 * j + 1] == oldKey) {
            p.pairs[2 * j + 1] = newKey;
            p.dirty = true;
            return;
        }
    }
}

// Adds a pair behind those with the same id, and first splits a page that has reached PAGE_SPLIT.
// If the page cannot be read, nothing is inserted and error is set.
void PersistentObjectStore::pageInsert(int id, int key) {
    forgetInMemory();
    int index = pageOf(id);
    if (!loadPage(index))
        return;
    Page* p = &pages[index];
    if (p->count >= PAGE_SPLIT) {
        // Halves, moved so that the pairs of one id stay in one page.
        int mid = p->count / 2;
        // For ids 1 1 2 2 2 3 3 4 the middle 4 moves on to 5, where the 3s begin. For 1 2 3 3 3 3
        // 3 3 the way forward runs off the end, so the search goes back from 4 to 2. Keeping an
        // id's pairs together matters because look-ups search only the page that pageOf names.
        while (mid < p->count && p->pairs[2 * mid] == p->pairs[2 * mid - 2])
            ++mid;
        if (mid == p->count) {
            mid = p->count / 2;
            while (mid > 1 && p->pairs[2 * mid] == p->pairs[2 * mid - 2])
                --mid;
        }
        Page half;
        half.count = p->count - mid;
        half.capacity = PAGE_SPLIT;
        half.pairs = new int[2 * PAGE_SPLIT];
        memcpy(half.pairs, p->pairs + 2 * mid, sizeof(int) * 2 * static_cast<size_t>(half.count));
        half.firstId = half.pairs[0];
        half.dirty = true;
        p->count = mid;
        p->dirty = true;
        // The insertion may move the page array, so p must not be used afterwards. Starting over
        // finds the right half for the id, and that half has room.
        pages.insert(pages.begin() + index + 1, half);
        pageInsert(id, key);
        return;
    }
    if (p->count == p->capacity) {
        // A loaded page of 10 pairs grows to 42, so it is not copied again for each insertion. The
        // limit still leaves room for one more pair, because a page with PAGE_SPLIT pairs was
        // split above.
        int capacity = std::min(4 * p->count + 2, PAGE_SPLIT);
        int* grown = new int[2 * capacity];
        memcpy(grown, p->pairs, sizeof(int) * 2 * static_cast<size_t>(p->count));
        delete[] p->pairs;
        p->pairs = grown;
        p->capacity = capacity;
    }
    int at = upperBound(p->pairs, p->count, id);
    memmove(p->pairs + 2 * at + 2, p->pairs + 2 * at, sizeof(int) * 2 * static_cast<size_t>(p->count - at));
    p->pairs[2 * at] = id;
    p->pairs[2 * at + 1] = key;
    ++p->count;
    // The first id follows insertions, so a smaller id than the first page's lands where lookups find it.
    p->firstId = p->pairs[0];
    p->dirty = true;
}

// The base class can only change cells in memory, so this loads the cells involved, lets the base
// commit, and then carries the result into the id pages and dirty marks. Nothing is written to
// file here; saveTree does that. Without a tree, after an error or with nothing staged, the base
// works alone.
void PersistentObjectStore::commit() {
    if (!root || !proot || error || staged.size() == 0) {
        ObjectStore::commit();
        return;
    }
    struct Change {
        int id, layer, newKey, oldKey;
    };
    // A copy of the staged entries, since ids and keys are needed again after the base's commit. A
    // key of -1 means no cell: newKey is -1 for a removal, oldKey for an id that is new in its
    // layer. Staged entries count from 1.
    std::vector<Change> changes;
    for (int i = 1; i <= staged.size(); ++i) {
        StagedEntry* e = staged.get(i);
        changes.push_back({e->id, e->layer, e->record ? e->key : -1, -1});
    }
    // The cells that the changes leave and reach must be loaded before the base rebuilds them.
    for (Change& c : changes) {
        c.oldKey = resolveKey(c.id, c.layer);
        if (c.newKey != -1) {
            PNode* node = error ? nullptr : nodeOf(c.newKey, true);
            if (node)
                loadCell(node, c.newKey, c.layer);
        }
        if (error)
            break;
    }
    // The base finds the old key of each id in its id lists: give it exactly the ids being changed.
    for (int layer = 0; layer < layerCount; ++layer) {
        std::vector<std::pair<int, int>> known;
        for (const Change& c : changes)
            if (c.layer == layer && c.oldKey != -1)
                known.push_back({c.id, c.oldKey});
        // An id list is a count followed by pairs of id and key in ascending order. Changes to id
        // 9 in cell 0x1005 and id 4 in cell 0x2095 give 2, 4, 0x2095, 9, 0x1005.
        std::sort(known.begin(), known.end());
        pool->free(idLists[layer]);
        int* list = newIdList(std::max(static_cast<int>(known.size()), 16));
        list[0] = static_cast<int>(known.size());
        for (size_t i = 0; i < known.size(); ++i) {
            list[1 + 2 * i] = known[i].first;
            list[2 + 2 * i] = known[i].second;
        }
        idLists[layer] = list;
    }
    // Taken after the cells were loaded, so that the difference contains only what the commit did.
    // A cell loaded with 300 bytes that grows to 340 adds 40 to the stored totals, not 340.
    std::vector<int64_t> before(storedBytes, storedBytes + layerCount);
    ObjectStore::commit();
    for (int layer = 0; layer < layerCount; ++layer) {
        int64_t diff = storedBytes[layer] - before[layer];
        stored[layer] += diff;
        storedTotal += diff;
        pool->free(idLists[layer]);
        idLists[layer] = newIdList(16);
    }
    if (error)
        return;
    // An id that moves needs both cells marked: the old one to drop its entry on file, the new one
    // to gain it. If the key stays the same, pageSet does nothing, but the cell is still dirty
    // because its content may differ.
    for (const Change& c : changes) {
        if (c.oldKey != -1) {
            if (c.newKey != -1)
                pageSet(c.id, c.oldKey, c.newKey);
            else
                pageRemove(c.id, c.oldKey);
            markCellDirty(c.oldKey, c.layer);
        } else if (c.newKey != -1) {
            pageInsert(c.id, c.newKey);
        }
        if (c.newKey != -1)
            markCellDirty(c.newKey, c.layer);
    }
}

// Follows a clearing of the base's memory, so that loadCell reads the cells again when they are
// wanted; a negative layer means all layers. Dirty cells keep their flag, because their record is
// not what they should hold and must not be read back.
void PersistentObjectStore::markUnloaded(PNode* node, int layer) {
    forgetInMemory();
    for (int l = 0; l < layerCount; ++l) {
        int slot = slotOf(node->level, l);
        if (slot >= 0 && (layer < 0 || l == layer) && !node->cellDirty[slot])
            node->cellLoaded[slot] = false;
    }
    for (PNode* child : node->children)
        if (child)
            markUnloaded(child, layer);
}

void PersistentObjectStore::clearAll() {
    if (!root || !proot) {
        ObjectStore::clearAll();
        return;
    }
    if (!error)
        saveTree();
    ObjectStore::clearAll();
    // While compact runs, its list of records points at these nodes, so they must survive the
    // clearing. After an error that run ends, and they can go.
    if (!rewrite || error)
        freeChildren(proot);
    markUnloaded(proot, -1);
    unloadPages();
}

void PersistentObjectStore::clearLayer(int layer) {
    if (!root || !proot || layer < 0 || layer >= layerCount) {
        ObjectStore::clearLayer(layer);
        return;
    }
    // Saves the whole tree, not just this layer, since a node's record covers all its layers. The
    // nodes stay loaded afterwards, unlike in clearAll.
    if (!error)
        saveTree();
    ObjectStore::clearLayer(layer);
    markUnloaded(proot, layer);
    unloadPages();
}

// False means either that there is nothing to commit or that the store has failed; commitAll tells
// the two apart by error.
bool PersistentObjectStore::prepareCommit() {
    if (!check())
        return false;
    Exception* err = nullptr;
    bool any = files.prepareCommit(err);
    if (err)
        fail(err);
    return any && !err;
}

bool PersistentObjectStore::writeLog() {
    // Runs without the store lock: the file set itself refuses when another thread closed it.
    if (error)
        return false;
    Exception* err = nullptr;
    if (files.writeLog(err))
        return true;
    failUnlocked(err);
    return false;
}

bool PersistentObjectStore::applyCommit() {
    if (!check())
        return false;
    Exception* err = nullptr;
    if (!files.applyCommit(err))
        fail(err);
    return !error;
}

bool PersistentObjectStore::clearLog() {
    if (error)
        return false;
    Exception* err = nullptr;
    if (files.clearLog(err))
        return true;
    failUnlocked(err);
    return false;
}

// Runs a full commit on the calling thread, in an order that must be kept: the tree goes into the
// record files, the log is written before the changes are applied, and it is cleared only once
// they are. The first failing step stops the rest, and settleError then finishes an error raised
// in the two log steps.
bool PersistentObjectStore::commitAll() {
    if (!saveTree())
        return false;
    if (!prepareCommit())
        return !error;
    bool ok = writeLog() && applyCommit() && clearLog();
    settleError();
    return ok;
}

void PersistentObjectStore::queueIdLookup(int id, int layer) { idLookups.push_back({id, layer}); }

// Pairs are a layer and a size limit; they are copied, so the caller's array may go after the
// call. The far edges are added in 64 bits and capped: x = 0x7FFFFF00 with width 0x200 would
// otherwise overflow to a negative edge.
void PersistentObjectStore::queueAreaLookup(int x, int y, int width, int height, const int* pairs, int count) {
    AreaLookup a;
    a.x0 = x;
    a.y0 = y;
    a.x1 = static_cast<int>(std::min<int64_t>(int64_t(x) + width, 0x7FFFFFFF));
    a.y1 = static_cast<int>(std::min<int64_t>(int64_t(y) + height, 0x7FFFFFFF));
    a.pairs.assign(pairs, pairs + 2 * count);
    areaLookups.push_back(a);
}

// Loads the cells that the queued areas ask for, walking down from the root for all areas at once.
// A node's square is 2^bits wide at the root and a quarter as wide at each further level. False
// means that a read failed.
bool PersistentObjectStore::loadAreas(const std::vector<AreaLookup>& areas) {
    struct Visit {
        PNode* node;
        int key;
        int64_t x, y;
        const AreaLookup* area;
    };
    struct ChildLoad {
        int offset;
        PNode* parent;
        int cell;
        Visit visit;
    };
    std::vector<Visit> level;
    for (const AreaLookup& area : areas)
        level.push_back({proot, 0, 0, 0, &area});
    std::vector<CellRef> cells;
    // One level at a time, so that the node records of a level are read in ascending offset.
    for (int depth = 0; !level.empty(); ++depth) {
        int64_t side = int64_t(1) << (bits - 2 * depth);
        std::vector<Visit> next;
        std::vector<ChildLoad> loads;
        for (const Visit& v : level) {
            const std::vector<int>& pairs = v.area->pairs;
            for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
                int layer = pairs[i];
                int slot = layer >= 0 && layer < layerCount ? slotOf(depth, layer) : -1;
                // The limit selects levels by size: with bits = 20 the sides are 1048576, 262144
                // and 65536, so a limit of 100000 loads the first two levels only. A cell may be
                // listed twice when areas overlap; loadCell returns at once the second time.
                if (slot >= 0 && pairs[i + 1] <= side && !v.node->cellLoaded[slot])
                    cells.push_back({v.node->cellOffsets[slot], v.node, v.key | (depth << (4 * maxDepth)), layer});
            }
            if (depth >= maxDepth)
                continue;
            int s = bits - 2 * (depth + 1);
            int64_t childSide = int64_t(1) << s;
            const AreaLookup& a = *v.area;
            // The range starts one child before the area's near edge and is cut to the 4 by 4
            // grid. With s = 16, a node at 0 and an area from 140000 to 200000, the shifts give 2
            // and 3, so columns 1 to 3 are visited. An area wholly before the node gives a
            // negative end and an empty loop.
            int64_t ix0 = std::max<int64_t>(((a.x0 - v.x) >> s) - 1, 0), ix1 = std::min<int64_t>((a.x1 - v.x) >> s, 3);
            int64_t iy0 = std::max<int64_t>(((a.y0 - v.y) >> s) - 1, 0), iy1 = std::min<int64_t>((a.y1 - v.y) >> s, 3);
            for (int64_t cy = iy0; cy <= iy1; ++cy) {
                for (int64_t cx = ix0; cx <= ix1; ++cx) {
                    int cell = static_cast<int>(cx + 4 * cy);
                    bool wanted = false;
                    for (size_t i = 0; i + 1 < pairs.size() && !wanted; i += 2) {
                        int layer = pairs[i];
                        // The child bit tells whether the layer occurs in that child or deeper, so
                        // branches without a wanted layer are skipped without reading their nodes.
                        wanted = layer >= 0 && layer < layerCount && pairs[i + 1] <= childSide &&
                                 slotOf(depth + 1, layer) >= 0 && testBit(v.node->bits, childBit(depth, layer, cell));
                    }
                    Visit child = {v.node->children[cell], v.key | (cell << (4 * depth)), v.x + (cx << s),
                                   v.y + (cy << s), v.area};
                    if (!wanted)
                        continue;
                    if (child.node)
                        next.push_back(child);
                    else if (v.node->childOffsets[cell])
                        loads.push_back({v.node->childOffsets[cell], v.node, cell, child});
                }
            }
        }
        std::stable_sort(loads.begin(), loads.end(),
                         [](const ChildLoad& a, const ChildLoad& b) { return a.offset < b.offset; });
        for (ChildLoad& load : loads) {
            // Two areas may want one child: the first loads it.
            load.visit.node = loadChild(load.parent, load.cell, false);
            if (error)
                return false;
            if (load.visit.node)
                next.push_back(load.visit);
        }
        level.swap(next);
    }
    // Cells last, in ascending record offset.
    std::stable_sort(cells.begin(), cells.end(), [](const CellRef& a, const CellRef& b) { return a.offset < b.offset; });
    for (const CellRef& c : cells)
        if (!loadCell(c.node, c.key, c.layer))
            return false;
    return true;
}

// Serves both queues, ids first and then areas. The queues are emptied even if the store is not
// ready, so look-ups do not pile up on a failed store.
bool PersistentObjectStore::loadQueued() {
    std::vector<AreaLookup> areas;
    areas.swap(areaLookups);
    const bool ready = check() && root;
    // Ids whose records are in memory already (as most are when an owner reads the same objects again) need neither
    // the sort nor a look-up. A page asked for a quarter of its ids or more is checked whole once, and while nothing is
    // unloaded and no page changes its ids are known in memory at the cost of finding their page. The queue keeps its
    // room for the next round unless a large one grew it.
    std::vector<std::pair<int, int>> ids;
    if (ready) {
        std::vector<int> asked(pages.size(), 0);
        for (const auto& lookup : idLookups)
            ++asked[static_cast<size_t>(pageOf(lookup.first))];
        // Checking a whole page pays off only if enough look-ups share it: a page of 400 pairs is
        // checked from 100 look-ups on. The mark compares equal only while memoryEpoch stays the
        // same.
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i].inMemoryAt != memoryEpoch && asked[i] > 0 && 4 * asked[i] >= pages[i].count &&
                pageInMemory(pages[i]))
                pages[i].inMemoryAt = memoryEpoch;
    }
    for (const auto& lookup : idLookups)
        if (ready && lookup.second >= 0 && lookup.second < layerCount && !lookupInMemory(lookup.first, lookup.second))
            ids.push_back(lookup);
    idLookups.clear();
    if (idLookups.capacity() > KEPT_LOOKUPS)
        std::vector<std::pair<int, int>>().swap(idLookups);
    if (!ready)
        return false;
    // Pages are read forwards through the file.
    std::stable_sort(ids.begin(), ids.end(), [this](const std::pair<int, int>& a, const std::pair<int, int>& b) {
        return pages[pageOf(a.first)].offset < pages[pageOf(b.first)].offset;
    });
    for (const auto& lookup : ids) {
        resolveKey(lookup.first, lookup.second);
        if (error)
            return false;
    }
    return loadAreas(areas);
}

// Loads every node beneath this one, but no cells; it only lists the cells that have a record, if
// a list is given. Here key is the bare path, and the level is added for each listed cell.
bool PersistentObjectStore::loadAllNodes(PNode* node, int key, std::vector<CellRef>* cells, bool markDirty) {
    if (markDirty)
        node->dirty = true;
    int level = node->level;
    for (int layer = 0; layer < layerCount && cells; ++layer) {
        int slot = slotOf(level, layer);
        if (slot >= 0 && node->cellOffsets[slot])
            cells->push_back({node->cellOffsets[slot], node, key | (level << (4 * maxDepth)), layer});
    }
    for (int cell = 0; cell < 16 && level < maxDepth; ++cell) {
        PNode* child = loadChild(node, cell, false);
        if (error)
            return false;
        if (child && !loadAllNodes(child, key | (cell << (4 * level)), cells, markDirty))
            return false;
    }
    return true;
}

// Removes a layer from memory, from the id pages and, with the next save, from file. Its cells
// have to be loaded first, because only they tell which ids, and so which pairs, belong to the
// layer.
bool PersistentObjectStore::deleteLayer(int layer) {
    if (!check() || !root || layer < 0 || layer >= layerCount)
        return false;
    std::vector<CellRef> cells;
    // The layer's nodes, along its child bits.
    std::vector<std::pair<PNode*, int>> todo = {{proot, 0}};
    while (!todo.empty()) {
        PNode* node = todo.back().first;
        int key = todo.back().second;
        todo.pop_back();
        node->dirty = true;
        int level = node->level;
        int slot = slotOf(level, layer);
        // A loaded cell counts even without a record, since it may hold objects that were
        // committed but not saved yet. The test on children below likewise follows nodes that are
        // in memory although no bit leads to them.
        if (slot >= 0 && (node->cellOffsets[slot] || node->cellLoaded[slot]))
            cells.push_back({node->cellOffsets[slot], node, key | (level << (4 * maxDepth)), layer});
        if (level >= maxDepth || slotOf(level + 1, layer) < 0)
            continue;
        for (int cell = 0; cell < 16; ++cell) {
            if (!testBit(node->bits, childBit(level, layer, cell)) && !node->children[cell])
                continue;
            PNode* child = loadChild(node, cell, false);
            if (error)
                return false;
            if (child)
                todo.push_back({child, key | (cell << (4 * level))});
        }
    }
    std::sort(cells.begin(), cells.end(), [](const CellRef& a, const CellRef& b) { return a.offset < b.offset; });
    // Within a layer an id has one cell; its pair is the one with that cell's key.
    IntHeap ids(256);
    std::unordered_map<int, int> keyOf;
    for (const CellRef& c : cells) {
        if (!loadCell(c.node, c.key, layer))
            return false;
        int begin = 0, end = 0;
        const unsigned char* block = findCell(c.key, layer, begin, end);
        for (int pos = begin; block && pos + 8 <= end; pos += 4 + readIntBE(block + pos)) {
            ids.push(readIntBE(block + pos + 4));
            keyOf[readIntBE(block + pos + 4)] = c.key;
        }
        int slot = slotOf(c.node->level, layer);
        // Dirty and loaded with no block in memory is what makes saveNode remove the record and
        // write none in its place.
        c.node->cellDirty[slot] = c.node->cellLoaded[slot] = true;
    }
    ObjectStore::clearLayer(layer);
    while (ids.size() > 0) {
        int id = ids.pop();
        // An id read from a cell must have its pair. If it has none, cells and index contradict
        // each other, and the store fails unless pageRemove has already reported an error.
        if (id < pages[0].firstId || !pageRemove(id, keyOf[id])) {
            if (!error)
                fail(new IOException(String("File corrupt")));
            return false;
        }
    }
    storedTotal -= stored[layer];
    stored[layer] = 0;
    return true;
}

// Empties the store in memory and marks everything dirty, so that the next save removes the
// records. All nodes must be loaded, as saveNode can only drop the cells of nodes it can reach;
// the cells themselves are not read.
bool PersistentObjectStore::deleteAll() {
    if (!check() || !root)
        return false;
    std::vector<CellRef> cells;
    if (!loadAllNodes(proot, 0, &cells, true))
        return false;
    for (const CellRef& c : cells) {
        int slot = slotOf(c.node->level, c.layer);
        c.node->cellDirty[slot] = c.node->cellLoaded[slot] = true;
    }
    // Loaded cells without a record yet (committed, not saved) must go too.
    markLoadedCellsDirty(proot);
    ObjectStore::clearAll();
    for (Page& p : pages) {
        // The old pairs are to be dropped anyway, so a page that is not loaded gets an empty array
        // instead of being read.
        if (!p.pairs) {
            p.capacity = PAGE_START;
            p.pairs = new int[2 * PAGE_START];
        }
        p.count = 0;
        p.dirty = true;
    }
    for (int64_t& s : stored)
        s = 0;
    storedTotal = 0;
    return true;
}

void PersistentObjectStore::markLoadedCellsDirty(PNode* node) {
    node->dirty = true;
    for (int i = 0; i < layersAt[node->level]; ++i)
        if (node->cellLoaded[i])
            node->cellDirty[i] = true;
    for (PNode* child : node->children)
        if (child)
            markLoadedCellsDirty(child);
}

// Rewrites all records in ascending order of offset with first fit switched on, so they can settle
// in free space nearer the start of the files. The memory is saved and cleared first. While
// rewrite is set, clearAll keeps the nodes, and saveTree tells the listeners that a rewrite is
// under way.
bool PersistentObjectStore::compact(int budget) {
    if (!check() || !root)
        return false;
    clearAll();
    if (error)
        return false;
    RecordFile* data = files.getDataFile();
    RecordFile* nodes = files.getNodeFile();
    bool dataFirstFit = data->isFirstFit(), nodesFirstFit = nodes->isFirstFit();
    rewrite = true;
    data->setFirstFit(true);
    nodes->setFirstFit(true);
    std::vector<CellRef> records;
    loadAllNodes(proot, 0, &records, false);
    // Pages join the same list, so that they are moved in file order with the cells. A null node
    // marks such an entry, and key is then the index of the page.
    for (int i = 0; i < static_cast<int>(pages.size()); ++i)
        if (pages[i].offset)
            records.push_back({pages[i].offset, nullptr, i, -1});
    std::sort(records.begin(), records.end(), [](const CellRef& a, const CellRef& b) { return a.offset < b.offset; });
    int64_t loaded = 0;
    for (const CellRef& r : records) {
        if (error)
            break;
        if (!r.node) {
            if (!loadPage(r.key))
                break;
            pages[r.key].dirty = true;
            loaded += 8 * pages[r.key].count;
        } else {
            if (!loadCell(r.node, r.key, r.layer))
                break;
            markCellDirty(r.key, r.layer);
            int begin = 0, end = 0;
            loaded += findCell(r.key, r.layer, begin, end) ? end - begin : 0;
        }
        // Each step is committed, so the journal never holds more than about a budget of records.
        if (loaded > budget) {
            clearAll();
            commitAll();
            loaded = 0;
        }
    }
    if (!error) {
        // Marks every node, so that the node records are rewritten as well, along with the last
        // batch of cells.
        markLoadedCellsDirty(proot);
        clearAll();
        commitAll();
    }
    rewrite = false;
    // An error has closed the files by now, and then there is no setting to restore.
    if (files.isOpen()) {
        data->setFirstFit(dataFirstFit);
        nodes->setFirstFit(nodesFirstFit);
    }
    if (proot && !error)
        freeChildren(proot);
    return !error;
}

// The owner's roots live in the node file, apart from data file roots 0 to 3 which the store uses
// for itself.
void PersistentObjectStore::setMapRoot(int index, int offset) {
    if (check())
        files.getNodeFile()->setRoot(index, offset);
}

int PersistentObjectStore::getMapRoot(int index) { return check() ? files.getNodeFile()->getRoot(index) : 0; }

// The caller owns the returned array and frees it with delete[]. Null means that the store has
// failed.
unsigned char* PersistentObjectStore::readDataRecordCopy(int offset, int* length) {
    if (!check())
        return nullptr;
    Exception* err = nullptr;
    unsigned char* bytes = files.getDataFile()->readRecordCopy(offset, length, err);
    if (err) {
        fail(err);
        return nullptr;
    }
    return bytes;
}

void PersistentObjectStore::removeDataRecord(int offset) {
    if (!check())
        return;
    Exception* err = nullptr;
    files.getDataFile()->remove(offset, err);
    if (err)
        fail(err);
}

// Returns the new record's offset, which the caller must keep to find the record again, or 0 if
// the store has failed.
int PersistentObjectStore::writeDataRecord(const unsigned char* bytes, int length) {
    if (!check())
        return 0;
    Exception* err = nullptr;
    int offset = files.getDataFile()->writeRecord(bytes, length, err);
    if (err) {
        fail(err);
        return 0;
    }
    return offset;
}

int64_t PersistentObjectStore::size(int64_t* freeBytes) {
    if (freeBytes)
        *freeBytes = 0;
    // Tests the state directly instead of through check, so that asking a closed store for its
    // size gives 0 and does not put it into its error state.
    if (error || !files.isOpen())
        return 0;
    RecordFile* data = files.getDataFile();
    RecordFile* nodes = files.getNodeFile();
    if (freeBytes)
        *freeBytes = int64_t(data->getFreeBytes()) + nodes->getFreeBytes();
    return int64_t(data->getLength()) + nodes->getLength();
}
