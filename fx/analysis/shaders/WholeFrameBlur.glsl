// The mask blurs of the whole frame: its mask is 1 everywhere and so are both blurs of
// it, so one sample per texel does. r and a pass through as the blur draws pass them.
uniform sampler2D src;

void main()
{
	fragColor = vec4( 1.0, 1.0, 1.0, texture( src, uv ).a );
}
