// Writes the shader clocks where a host can read them back: time / 8, deltaTime * 4,
// beatClock / 4.
void main()
{
	fragColor = vec4( time / 8.0, deltaTime * 4.0, beatClock / 4.0, 1.0 );
}
