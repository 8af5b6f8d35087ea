/*
 * Starts the platform first, then creates, runs and deletes one game.
 */
#include "game/whirlbeak.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    platform::start(argc, argv);
    whirlbeak* game = new whirlbeak;
    game->run();
    delete game;
    return 0;
}
