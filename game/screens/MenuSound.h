#pragma once
// The short sound of the title and level-select screens when a button
// becomes hovered.
void PlayMenuSound();
