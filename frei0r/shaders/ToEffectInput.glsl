#version 410 core
// The client's picture (straight alpha, top row first) as the effect's input:
// premultiplied, bottom row first. One texel per pixel, fetched exactly.
uniform sampler2D picture;

out vec4 fragColor;

void main()
{
	ivec2 size = textureSize( picture, 0 );
	vec4 c = texelFetch( picture, ivec2( gl_FragCoord.x, size.y - 1 - int( gl_FragCoord.y ) ), 0 );
	fragColor = vec4( c.rgb * c.a, c.a );
}
