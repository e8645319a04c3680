// The title music's loudness curve.
#pragma once

// The voice plays at the square of the setting (0.6 plays at 0.36 of full scale). A value
// edited by hand outside 0..1 is kept in the file but never plays louder than full scale,
// and a negative or unreadable one plays silent.
inline float music_voice_volume(float music_volume)
{
    if (!(music_volume > 0.0f)) return 0.0f;  // also NaN
    if (music_volume >= 1.0f) return 1.0f;
    return music_volume * music_volume;
}
