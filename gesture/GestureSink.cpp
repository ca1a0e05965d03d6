// The receiver of one attached window's pen events: hands them to the recogniser with the window and its target.
#include "GestureSink.h"

#include "GestureLibrary.h"

void GestureSink::onPenDown(int x, int y) { GestureLibrary::instance().recognizer().onPenDown(this, x, y); }

void GestureSink::onPenMove(int x, int y) { GestureLibrary::instance().recognizer().onPenMove(this, x, y); }

void GestureSink::onPenUp() { GestureLibrary::instance().recognizer().onPenUp(); }

void GestureSink::onStroke(const plat::InkStroke& stroke)
{
    GestureLibrary::instance().recognizer().onStroke(this, stroke);
}
