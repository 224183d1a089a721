/*
 * Defines the registry's static storage with the program-start values. staticInit writes those
 * same values back, releases the music holder and empties the levels, scores and saves lists, so
 * it restores the start state whenever it is called.
 */
#include "Reg.hpp"

#include "MusicState.hpp"

std::int32_t Reg::availableMap = 1;
std::int32_t Reg::mapOneStatus = 0;
std::int32_t Reg::mapTwoStatus = 0;
std::int32_t Reg::mapThreeStatus = 0;
std::int32_t Reg::mapFourStatus = 0;
std::int32_t Reg::mapFiveStatus = 0;
std::int32_t Reg::musicOn = 0;
std::shared_ptr<MusicState> Reg::musicState;
std::vector<kit::Value> Reg::levels;
std::int32_t Reg::level = 0;
std::vector<kit::Value> Reg::scores;
std::int32_t Reg::score = 0;
std::vector<kit::Value> Reg::saves;

void Reg::staticInit() {
    availableMap = 1;
    mapOneStatus = 0;
    mapTwoStatus = 0;
    mapThreeStatus = 0;
    mapFourStatus = 0;
    mapFiveStatus = 0;
    musicOn = 0;
    musicState = nullptr;
    levels.clear();
    level = 0;
    scores.clear();
    score = 0;
    saves.clear();
}
