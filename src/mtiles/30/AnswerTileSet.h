// The answer of a store's lookup that found a set of tiles: the set itself, or its tiles handed to a listener.
#pragma once

class TileListener;
class TileSet;
class TileSource;

// Without a listener the set is the answer. With one, each tile goes to its tileArrived from source with the set's
// reference, the set is deleted and the answer is null.
TileSet* answerTileSet(TileSource* source, TileListener* listener, TileSet* set);
