// The answer of a store's lookup that found a set of tiles.
#include "mtiles/30/AnswerTileSet.h"

#include "mtiles/30/TileListener.h"
#include "mtiles/30/TileSet.h"

TileSet* answerTileSet(TileSource* source, TileListener* listener, TileSet* set) {
    if (!listener)
        return set;
    // Each tile goes on with the set's reference: a listener that refuses a tile may delete it.
    set->setOwnsTiles(false);
    Tile** tiles = set->tiles();
    for (int i = 0; i < set->tileCount(); i++) {
        listener->tileArrived(source, tiles[i]);
    }
    delete set;
    return nullptr;
}
