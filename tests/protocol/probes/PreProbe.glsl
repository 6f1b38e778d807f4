// The pre table as the main pass sees it, within what an 8-bit output keeps: r its width
// / 64, g its height / 8, b 1 when it kept a value only a 32-bit float holds.
vec4 fxPre( vec2 uv )
{
	return vec4( 1.0 + 1.0 / 4096.0 );
}

void main()
{
	vec2 size = vec2( textureSize( preTex, 0 ) );
	float fullFloat = preCell( vec2( 0.5 ) ).r > 1.0 + 0.5 / 4096.0 ? 1.0 : 0.0;
	fragColor = vec4( size.x / 64.0, size.y / 8.0, fullFloat, 1.0 );
}
