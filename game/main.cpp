/*
 * Starts the platform before the game, whose constructor already needs graphics.
 */
#include "game/whirlbeak.h"
#include "platform/dos/start.h"

int main(int argc, char** argv) {
    plat::start(argc, argv);
    whirlbeak* game = new whirlbeak;
    game->run();
    delete game;
    return 0;
}
