#pragma once

// What holds up the character where it stands.
enum class Footing { kNothing, kFloor, kObstacle };
