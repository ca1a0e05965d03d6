// The keys of a one-selection list of rows: up, down, home and end move the selection, Enter and the action key
// confirm it.
#pragma once

#include <functional>

// Handles a pressed key (toolkit code) in a list of rowCount rows whose selected row is selected (-1: none): a move
// to another row calls select(row, 1), Enter and the action key call select(selected, 2). True when the key is one
// of the list's, also where it moves nothing (up at the top).
bool selectByKey(int key, int selected, int rowCount, const std::function<void(int row, int mode)>& select);
