// The terms of the optical flow at every texel of the mask field and one texel around
// it: the central differences of the signal across (x) and down (y), and its change
// since the last frame (z). The physics pass samples them with linear filtering, which
// gives exactly the differences of linearly filtered signals one texel apart, in one
// sample instead of five. Texels outside the field hold what edge clamping gives there.
uniform sampler2D fieldTex;
uniform sampler2D physVTex;

float signalAt( ivec2 n )
{
	vec4 f = texelFetch( fieldTex, clamp( n, ivec2( 0 ), textureSize( fieldTex, 0 ) - 1 ), 0 );
	return 0.75 * f.g + 0.25 * f.a;
}

void main()
{
	ivec2 n = ivec2( gl_FragCoord.xy ) - 1;  // one texel of border
	vec4 before = texelFetch( physVTex, clamp( n, ivec2( 0 ), textureSize( physVTex, 0 ) - 1 ), 0 );
	fragColor = vec4( signalAt( n + ivec2( 1, 0 ) ) - signalAt( n - ivec2( 1, 0 ) ),
	                  signalAt( n + ivec2( 0, 1 ) ) - signalAt( n - ivec2( 0, 1 ) ),
	                  signalAt( n ) - ( 0.75 * before.b + 0.25 * before.a ), 0.0 );
}
